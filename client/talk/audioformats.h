// The audio a talk can ask of a device: the codes of the formats, sample widths and rates, with the
// texts the operator reads for them. Shared by the audio settings dialog, which offers them, and
// the talk handler, which names a device's own audio when it refuses a talk.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/shell/clientcontext.h"

namespace qel::talk {

// Code and display text, in ascending code order.
using AudioCodeTable = std::vector<std::pair<int, std::string>>;

const AudioCodeTable& AudioFormats();
const AudioCodeTable& AudioWidths();
const AudioCodeTable& AudioRates();

// The texts of a format, a sample width and a rate ("G711a 16bits 8K"); a code that is not
// offered is shown as its number (codec 0 is PCM as well).
std::string AudioFormatText(int codec, int bits, int rate, const Translator& translate);

}  // namespace qel::talk
