/*
 * Loads a page by HTTP or from disk and puts it into a Qt text widget. Navigate records the URL,
 * picks the source by its prefix and passes the page, or a short error text, to Show. An http URL
 * is split into parts, connected to and read by one poll loop on a non-blocking socket, after
 * which the head is decoded and the body cut out. The waits for the connection and for the answer
 * draw on one deadline. Navigate returns when the page or its error text has been handed over.
 */
#include "platform/ui/browserview.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTextBrowser>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/net/httpresponse.h"
#include "platform/ui/qthost.h"

namespace qel::ui {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as a wait without end.
int RemainingMs(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// "http://host[:port][/path]" into its parts; false for anything else.
bool SplitHttpUrl(const std::string& url, std::string* host, std::string* port, std::string* path)
{
    static const std::string kHttp = "http://";
    if (url.compare(0, kHttp.size(), kHttp) != 0)
        return false;
    const std::string rest = url.substr(kHttp.size());
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    *path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t colon = authority.find(':');
    *host = authority.substr(0, colon);
    *port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    // The path is copied into the request line as it stands, where a space or line break would end
    // it early.
    for (char c : *path)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    return !host->empty() && !port->empty();
}

// Returns a connected non-blocking socket that the caller must close, or -1 with nothing left
// open.
int ConnectWithin(const std::string& host, const std::string& port, Clock::time_point until)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return -1;
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int result = fd < 0 ? -1 : ::connect(fd, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (fd < 0)
        return -1;
    // A non-blocking connect usually finishes later. POLLOUT comes on failure as well as on
    // success, so SO_ERROR has to tell which it was.
    if (result != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        if (::poll(&p, 1, RemainingMs(until)) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
            error == 0)
            result = 0;
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool FetchHttpPage(const std::string& url, std::string* body, std::string* error, int timeoutMs, size_t maxBytes)
{
    std::string host, port, path;
    if (!SplitHttpUrl(url, &host, &port, &path)) {
        *error = "not an http URL";
        return false;
    }
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ConnectWithin(host, port, until);
    if (fd < 0) {
        *error = "no connection";
        return false;
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + ":" + port +
                                "\r\nAccept: text/html\r\nConnection: close\r\n\r\n";
    size_t sent = 0;
    std::string answer;
    bool closed = false;
    // The size is tested before each read, so the answer can pass maxBytes by up to one buffer;
    // the check after the loop then refuses it.
    while (!closed && RemainingMs(until) > 0 && answer.size() <= maxBytes) {
        // Waits for room to write until the whole request is out, and only then for the answer.
        pollfd p{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
        if (::poll(&p, 1, RemainingMs(until)) != 1)
            continue;
        if (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            // send may take only part of the request; the next round goes on from here.
            sent += static_cast<size_t>(n);
            continue;
        }
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0)
            break;
        // Zero bytes mean the peer has ended its answer, which is kept apart from running out of
        // time.
        if (n == 0)
            closed = true;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // The limit covers the head and body together.
    if (answer.size() > maxBytes) {
        *error = "page too large";
        return false;
    }
    const size_t head = answer.find("\r\n\r\n");
    // The 4 counts the blank line that ends the head. A head longer than kHeaderTextSize is
    // refused before it reaches the decoder.
    if (head == std::string::npos || head + 4 > static_cast<size_t>(HTTPCommon::kHeaderTextSize)) {
        *error = closed ? "no HTTP answer" : "no complete answer in time";
        return false;
    }
    HTTPResponse response;
    const std::string headText = answer.substr(0, head + 4);
    if (response.decode(headText.c_str(), static_cast<int>(headText.size())) < 0 || response.statusCode != 200) {
        *error = "HTTP status " + std::to_string(response.statusCode);
        return false;
    }
    std::string content = answer.substr(head + 4);
    // With a positive length, 100 declared and 5 received is an error, and surplus bytes are
    // dropped. Otherwise only the peer's close marks the end of the body, so a timeout cannot pass
    // for a whole page.
    if (response.contentLength > 0) {
        if (content.size() < static_cast<size_t>(response.contentLength)) {
            *error = "the page was cut short";
            return false;
        }
        content.resize(static_cast<size_t>(response.contentLength));
    } else if (!closed) {
        *error = "no complete answer in time";
        return false;
    }
    *body = std::move(content);
    return true;
}

}  // namespace qel::ui

BOOL CBrowserView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Shell Embedding", "", style | WS_CHILD, rect, parent, id);
}

// Show and ShownText cast the widget back to QTextBrowser, so a change of type here must be made
// there too.
QWidget* CBrowserView::CreateWidget(QWidget* parent, DWORD)
{
    auto* view = new qel::ui::QelHost<QTextBrowser>(this, parent);
    // A click on a link neither loads another page in the view nor opens an outside program.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

void CBrowserView::Show(const std::string& html)
{
    if (auto* view = qobject_cast<QTextBrowser*>(GetWidget()))
        view->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
}

std::string CBrowserView::ShownText() const
{
    auto* view = qobject_cast<QTextBrowser*>(GetWidget());
    return view != nullptr ? view->toPlainText().toStdString() : std::string();
}

void CBrowserView::Navigate(const std::string& url)
{
    // Set before loading, so LocationURL also names a page that failed to come.
    location_ = url;
    if (url.compare(0, 7, "http://") == 0) {
        std::string body, error;
        if (qel::ui::FetchHttpPage(url, &body, &error))
            Show(body);
        else
            Show("<p>The page cannot be shown (" + error + ").</p>");
        return;
    }
    const std::string path = url.compare(0, 7, "file://") == 0 ? url.substr(7) : url;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Show("<p>The page cannot be shown.</p>");
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string html = text.str();
    // A file above 1 MiB is cut and still shown, whereas an http answer above its limit gives an
    // error.
    if (html.size() > (1u << 20))
        html.resize(1u << 20);
    Show(html);
}
