/*
 * Turns a controller's address text into a host, a port and a page URL, and switches the
 * controller's screens with one JSON-RPC call. SwitchAllScreens parses the text, connects, calls
 * and reduces the outcome to a bool. Connect must come before the power calls, which otherwise
 * return -1. The reply passes through ToInteger while a fault is kept apart in a flag, so success
 * needs both a nonzero number and no fault.
 */
#include "client/tvwall/snscreencontroller.h"

#include <json/json.h>

#include <climits>
#include <cmath>

#include "base/jsonrpc/jsonrpcclient.h"
#include "base/log/clogger.h"

namespace {

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// "host" or "host:port" with a host of letters, digits, '.', '-', '_' and a port of 1-65535.
bool ParseAuthority(const std::string& text, std::string* host, int* port)
{
    // The first colon splits the text, so a second one lands among the port digits and is refused.
    // The outputs may be written even on refusal; the caller then discards them.
    const size_t colon = text.find(':');
    *host = text.substr(0, colon);
    *port = 80;
    if (host->empty() || host->size() > 253)
        return false;
    for (char c : *host)
        if (!IsHostChar(c))
            return false;
    if (colon == std::string::npos)
        return true;
    const std::string digits = text.substr(colon + 1);
    // At most five digits keep value within 99999, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 5)
        return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

int ToInteger(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    if (value.isInt())
        return value.asInt();
    if (value.isNumeric()) {
        const double number = value.asDouble();
        // NaN and out-of-range values are handled first because casting them to int is undefined;
        // the cast then cuts the fraction, so 2.9 gives 2 and 0.5 gives 0.
        if (std::isnan(number))
            return 0;
        if (number >= static_cast<double>(INT_MAX))
            return INT_MAX;
        if (number <= static_cast<double>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(number);
    }
    return 0;  // null, a text, an array or an object
}

}  // namespace

bool ParseScreenControllerAddress(const std::string& text, ScreenControllerAddress* out)
{
    bool refused = text.empty() || out == nullptr;
    // As unsigned char, bytes from 0x80 up compare as large values, not negative ones, and are
    // refused along with spaces and control characters.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f)
            refused = true;
    ScreenControllerAddress address;
    if (!refused) {
        static const std::string kHttp = "http://";
        if (text.compare(0, kHttp.size(), kHttp) == 0) {
            const std::string rest = text.substr(kHttp.size());
            // After the scheme, "wall:8081/a" gives host wall and port 8081, and the URL keeps its
            // path. A plain "wall" gives port 80 and the path "/".
            const size_t slash = rest.find('/');
            refused = !ParseAuthority(rest.substr(0, slash), &address.host, &address.port);
            address.url = text;
        } else {
            refused = !ParseAuthority(text, &address.host, &address.port);
            address.url = "http://" + address.host + ":" + std::to_string(address.port) + "/";
        }
    }
    if (refused) {
        QEL_LOG(LOG_WARNING, "screen controller: the address text (%zu bytes) is not host[:port] or an http URL",
                text.size());
        return false;
    }
    *out = address;
    return true;
}

CSNScreenController::CSNScreenController(std::string host, int port) : host_(std::move(host)), port_(port) {}

CSNScreenController::~CSNScreenController() = default;

int CSNScreenController::Connect()
{
    client_ = std::make_unique<JsonRpc::JsonRpcClient>(host_.c_str(), port_);
    if (timeout_ > -2)
        client_->setTimeout(timeout_);
    return 1;
}

int CSNScreenController::PowerOnAll()
{
    return client_ ? Call("ScreenController.PowerOnAll") : -1;
}

int CSNScreenController::PowerOffAll()
{
    return client_ ? Call("ScreenController.PowerOffAll") : -1;
}

int CSNScreenController::Call(const char* method)
{
    // Cleared first so that an earlier fault does not mark this call. A failed execute gives 0,
    // which SwitchAllScreens takes as failure.
    fault_ = false;
    if (!client_)
        return -1;
    Json::Value result;
    if (!client_->execute(method, Json::Value(), result))
        return 0;
    fault_ = client_->isFault();
    return ToInteger(result);
}

bool SwitchAllScreens(const std::string& ipText, int on, double timeoutSeconds)
{
    ScreenControllerAddress address;
    if (!ParseScreenControllerAddress(ipText, &address))
        return false;
    CSNScreenController controller(address.host, address.port);
    if (timeoutSeconds >= 0)
        controller.SetTimeout(timeoutSeconds);
    // Without this the power calls give -1, which the nonzero test below would take for success.
    controller.Connect();
    const int result = on == 1 ? controller.PowerOnAll() : controller.PowerOffAll();
    QEL_LOG(LOG_INFO, "screen controller %s:%d: %s gave %d%s", address.host.c_str(), address.port,
            on == 1 ? "PowerOnAll" : "PowerOffAll", result, controller.LastCallFaulted() ? " (fault)" : "");
    return result != 0 && !controller.LastCallFaulted();
}
