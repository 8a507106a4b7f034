/*
 * Destroys and deep-copies a matrix together with the decoder part it owns.
 */
#include "model/organization/rudmatrix.h"

#include <new>

#include "base/ov_api/ov_string.h"
#include "model/organization/rudcopy.h"
#include "model/organization/rudserver.h"

RUDMatrix::~RUDMatrix()
{
    // The decoder part's destructor deletes its channels first.
    delete decoder;
    decoder = nullptr;
}

RUDMatrix* RUDMatrix::Clone() const
{
    auto* clone = new (std::nothrow) RUDMatrix(nullptr);
    if (clone == nullptr)
        return nullptr;
    clone->CopyDeviceValues(this);
    clone->decodermode = decodermode;
    clone->logintype = logintype;
    clone->proxyport = proxyport;
    RUDCopyText(clone->registerid, registerid);
    clone->slot = slot;
    clone->decoderchan = decoderchan;
    // Each matrix deletes its own decoder, so the clone needs a separate one: a shared pointer
    // would be deleted twice.
    if (decoder != nullptr)
        clone->decoder = decoder->Clone();
    clone->CopyTree(this);
    return clone;
}
