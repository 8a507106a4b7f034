/*
 * Maps the codec, sample width and rate codes of a talk to display texts and joins one of each
 * into a phrase.
 */
#include "client/talk/audioformats.h"

namespace qel::talk {

namespace {

std::string CodeText(const AudioCodeTable& table, int code, const Translator& translate)
{
    for (const auto& [value, text] : table)
        if (value == code)
            return translate(text);
    return std::to_string(code);
}

}  // namespace

const AudioCodeTable& AudioFormats()
{
    static const AudioCodeTable table{{1, "PCM"}, {2, "G711a"}, {3, "AMR"}, {4, "G711u"}, {5, "G726"}, {101, "G722"}};
    return table;
}

const AudioCodeTable& AudioWidths()
{
    static const AudioCodeTable table{{8, "8bits"}, {16, "16bits"}};
    return table;
}

const AudioCodeTable& AudioRates()
{
    static const AudioCodeTable table{{8000, "8K"}, {16000, "16K"}};
    return table;
}

std::string AudioFormatText(int codec, int bits, int rate, const Translator& translate)
{
    // Codec 0 is looked up as 1, so 0, 16 and 8000 give "PCM 16bits 8K" before translation; a rate
    // of 44100 is not in the table and reads "44100".
    return CodeText(AudioFormats(), codec == 0 ? 1 : codec, translate) + " " +
           CodeText(AudioWidths(), bits, translate) + " " + CodeText(AudioRates(), rate, translate);
}

}  // namespace qel::talk
