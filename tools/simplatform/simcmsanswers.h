// CSimCmsAnswers: the simulated CMS's answers to the client's requests, one function an
// operation: the fields of the response, the body it carries and the status it is refused with.
// It works on the CMS's state (its configuration, documents, stores and sessions); the CMS logs
// the request, takes the decoders' part and sends the answer. Runs on the CMS's thread.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/rud/rudstatus.h"

class CSimCms;
class RUDMessage;
class RUDMessageResponse;

class CSimCmsAnswers {
public:
    // One request and what its answer is made of.
    struct Exchange {
        RUDMessage* request;
        RUDMessageResponse* response;
        const std::string& text;  // the request's body
        bool faulted;             // a fault refuses it: a store keeps nothing
        std::string body;         // the answer's body
        int32_t status = HTTP_STATUS_OK;
    };

    explicit CSimCmsAnswers(CSimCms& cms) : cms_(cms) {}

    // The answer of the request's operation (an operation it does not know: an empty answer).
    void Fill(Exchange& x);

private:
    void Login(Exchange& x);
    void Heartbeat(Exchange& x);
    void GetFile(Exchange& x);
    void UserGroups(Exchange& x);
    void LoadData(Exchange& x);
    void SaveData(Exchange& x);
    void UploadMonitorScheme(Exchange& x);
    void ChangePassword(Exchange& x);
    void DeviceStatus(Exchange& x);
    void FileServers(Exchange& x);
    void Video(Exchange& x);
    void Talk(Exchange& x);
    void Playback(Exchange& x);
    void Records(Exchange& x);
    void RecordsOfAlarm(Exchange& x);
    void SaveTag(Exchange& x);
    void Tags(Exchange& x);
    void Alarms(Exchange& x);
    void LoadCruise(Exchange& x);
    void SaveCruise(Exchange& x);
    void Presets(Exchange& x);
    void Grant(Exchange& x);

    CSimCms& cms_;
};
