/*
 * Queues rows under the lock and moves them in rounds around one socket. A poll round receives one
 * datagram, then tries the queue; handleFdSets tries one row, then receives until receiveOne gives
 * 0 or less.
 */
#include "base/net/tpudpobject.h"

int32_t TPUDPObject::Send(int32_t connectionId, const char* data, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    DataRow* row = getDataRow(connectionId, socket_, data, length);
    sendQueue_.push_back(row);
    return row->sendId;
}

int32_t TPUDPObject::poll()
{
    return pollOwnSocket([this](OV_FdSet& readSet, OV_FdSet& writeSet, int32_t n) {
        if (readSet.isSet(socket_)) {
            --n;
            receiveOne(false);
        }
        if (n > 0 && socket_ != TP_INVALID_SOCKET && writeSet.isSet(socket_)) {
            // The count is fixed beforehand: a row that cannot go out stays first, and looping
            // until the queue is empty might never end.
            const size_t tries = sendQueue_.size();
            for (size_t i = 0; i < tries && !sendQueue_.empty(); ++i)
                sendFirstRowUDP();
        }
    });
}

int32_t TPUDPObject::handleFdSets(int32_t& readyCount, OV_FdSet* readSet, OV_FdSet*, int32_t&)
{
    CNewMutexGuard guard(*lock_);
    if (socket_ == TP_INVALID_SOCKET)
        return 0;
    int32_t operations = 0;
    if (!sendQueue_.empty() && sendFirstRowUDP() == kSentWhole)
        ++operations;
    if (readyCount > 0 && socket_ != TP_INVALID_SOCKET && readSet->isSet(socket_)) {
        --readyCount;
        ++operations;
        // The listener may close the socket during receiveOne, so it is tested before each pass.
        while (socket_ != TP_INVALID_SOCKET && receiveOne(true) > 0) {
        }
    }
    return operations;
}
