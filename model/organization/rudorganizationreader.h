// The organisation document reader: one reader per element, used by RUDOrganization::Parse,
// and the decimal helpers the protocol codecs share with it.
//
// Every reader takes the element and the node to add to and returns 0, -1 or -401 (see
// RUDOrganization::Parse). A failing element is discarded with everything read into it.
// Child elements are told from the texts beside them by their names, as in a document loaded
// with pugixml's default options (which Parse uses): a document loaded with processing
// instructions kept as nodes would have those read as elements of their target's name.
// No state is kept between calls; the readers may run on several threads at once.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

class RUDXmlNode;
class RUDOrganization;
class RUDDevice;
class RUDMatrix;
class RUDChannel;
struct RUD_RIGHTS;

// Unsigned decimal texts ("-1" gives 4294967295, overflow saturates); null gives 0.
uint32_t ParseUInt32(const char* text);
uint64_t ParseUInt64(const char* text);

int ReadOrganization(const pugi::xml_node& element, RUDOrganization* organization);
int ReadDepartment(const pugi::xml_node& element, RUDXmlNode* parent);
int ReadDevice(const pugi::xml_node& element, RUDXmlNode* parent);
// Reads a "Channel" of a device and adds it to the device.
int ReadDeviceChannel(const pugi::xml_node& element, RUDDevice* device);
// Reads an encoder channel; none when a required attribute is missing.
RUDChannel* ReadChannel(const pugi::xml_node& element);
int ReadAlarm(const pugi::xml_node& element, RUDDevice* device);
int ReadAlarmout(const pugi::xml_node& element, RUDDevice* device);
int ReadDecoder(const pugi::xml_node& element, RUDXmlNode* parent);
// Reads a decoder channel; none when a required attribute is missing.
RUDChannel* ReadDecoderChannel(const pugi::xml_node& element);
int ReadDomain(const pugi::xml_node& element, RUDXmlNode* parent);
int ReadMatrix(const pugi::xml_node& element, RUDXmlNode* parent);
// Reads an "EncoderChan" or "DecoderChan" of a matrix into the matrix or its decoder part.
int ReadMatrixChannel(const pugi::xml_node& element, RUDMatrix* matrix);

// Reads the "rights" text of element into a cleared record: -1 when it is missing, else 0.
int ReadRights(const pugi::xml_node& element, RUD_RIGHTS* record);
// Sets the entries of the numbers listed in list (":n,n,..."), 1 <= n <= size; a list that
// is empty or does not begin with ":" sets nothing.
void ReadRightList(std::string_view list, uint32_t size, uint8_t* entries);
