// CMatrixHandler: puts one camera on one decoder output. It appends a one-window task holding the
// camera to the data store's pending decoder tasks (under their lock) and submits the matrix output
// (request 1615) naming the decoder, the output as a bit and the task's id; the configuration
// handler removes the task when the answer comes. One instance for the process; it works in the
// client context it is handed (the configuration's logic module and proxy setting, the
// configuration handler), which the program sets before any window opens.
//
// Threads: any (the device tree's UI thread, the serial keyboard's thread); the data store's
// look-ups and the pending tasks go through the data store's locks.
#pragma once

#include <cstdint>
#include <string>

class CDataCenter;
class ClientContext;
class RUDServer;
struct DEVICE_INFO;

class CMatrixHandler {
public:
    static CMatrixHandler* GetInstance();
    // The program's is GetInstance(); a test makes its own.
    CMatrixHandler() = default;
    virtual ~CMatrixHandler() = default;
    CMatrixHandler(const CMatrixHandler&) = delete;
    CMatrixHandler& operator=(const CMatrixHandler&) = delete;

    // The camera (a channel id, or a device id for its first camera) on the 0-based output channel
    // of the decoder. 0 when submitted; -1 for an unknown camera or decoder (nothing changes).
    int SendToDecoder(const std::string& id, const std::string& decoderId, int channel);
    // The camera on the 1-based output counted over all decoders in id order. 0 when submitted;
    // -1 for an unknown camera or an output past the last decoder channel.
    int SendToOutput(int output, const std::string& id);
    // Builds the task and submits request 1615 to the decoder with the output bit. 0; -1 without a
    // configuration handler in the context (nothing changes).
    int SendCameraTask(const std::string& id, const DEVICE_INFO& device, int32_t number, const std::string& decoderId,
                       uint32_t bit);

    // The data store used (the current logic module's unless set; tests set their own).
    void SetDataStore(CDataCenter* store) { store_ = store; }
    // The context the handler works in (null, the default: none, so nothing is submitted). It
    // outlives its use here.
    void SetContext(const ClientContext* context) { context_ = context; }

private:
    CDataCenter* Store() const;

    CDataCenter* store_ = nullptr;
    const ClientContext* context_ = nullptr;
};
