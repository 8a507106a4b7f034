/*
 * Describes how the matrix messages travel and builds the body of the start and control requests.
 * A caller sets the fields, hands the task text to SetTask, then calls BuildBody, which goes
 * through BuildFromFields and leaves the result in bodyText and bodyTextLength. Later changes to
 * fields or task show up only after another build.
 */
#include "protocol/clientops/matrixops.h"

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// Room for the pairs in front of the task text.
constexpr int kPairRoom = 1024;

// The start and control requests: the target only, the body and its length as the CMS session
// put them; read back as the HTTP part alone.
FxDesc TaskRequest(int32_t operation)
{
    return FxDesc{operation, kMethodPost, FxForm::AddressOnly, kFxLengthAsHeld | kFxTypeAsHeld | kFxBareDecode,
                  nullptr};
}

const FxDesc kCloseRequest{RUDOP_cuCloseMatrix, kMethodPost, FxForm::Pairs, 0, nullptr, 256};
const FxDesc kStopRequest{RUDOP_cuStopMatrix, kMethodPost, FxForm::Pairs, 0, nullptr, 256};

FxDesc SessionAnswer(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Elements, 0, nullptr};
}

const FxDesc kStopResponse{RUDOP_cuStopMatrix, kMethodGet, FxForm::Filler, 0, nullptr};

}  // namespace

FX_DEFINE(CFLCUMatrixStartRequest, TaskRequest(RUDOP_cuStartMatrix))
FX_DEFINE(CFLCUMatrixStartResponse, SessionAnswer(RUDOP_cuStartMatrix))
FX_DEFINE(CFLCUMatrixControlRequest, TaskRequest(RUDOP_cuControlMatrix))
FX_DEFINE(CFLCUMatrixControlResponse, SessionAnswer(RUDOP_cuControlMatrix))
FX_DEFINE(CFLCUMatrixCloseRequest, kCloseRequest)
FX_DEFINE(CFLCUMatrixStopRequest, kStopRequest)
FX_DEFINE(CFLCUMatrixStopResponse, kStopResponse)

void RUDMatrixTaskBody::SetTask(const char* text, int length)
{
    // The old copy goes first, so a refused text also clears the task; text must not point into
    // that copy.
    task.reset();
    taskLength = 0;
    if (text == nullptr || length <= 0)
        return;
    const size_t size = static_cast<size_t>(length);
    task.reset(new char[size + 1]);
    std::memcpy(task.get(), text, size);
    task[size] = '\0';
    taskLength = length;
}

int RUDMatrixTaskBody::BuildFromFields(FxMessage& message)
{
    // Returns before bodyText is touched, so an earlier body stays as it was.
    if (taskLength != 0 && task == nullptr)
        return -1;
    char pairs[kPairRoom] = {};
    FxFields fields = message.Fields();
    // Each pair keeps its "&", the last one too, so "task=" can follow directly.
    FxEncodePairs(fields, kFxLastAmp, pairs, sizeof(pairs));
    // The extra room also holds "task=" and the closing zero.
    const size_t size = static_cast<size_t>(taskLength > 0 ? taskLength : 0) + kPairRoom;
    bodyText.reset(new char[size]());
    OV_CopyString(bodyText.get(), pairs, size);
    OV_AppendString(bodyText.get(), "task=", size);
    if (task != nullptr)
        OV_AppendString(bodyText.get(), task.get(), size);
    // Counts up to the first zero byte, so the task has to be plain text.
    bodyTextLength = static_cast<int32_t>(std::strlen(bodyText.get()));
    return 0;
}
