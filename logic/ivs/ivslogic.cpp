/*
 * Holds the overlay state of each channel, its rules and tracked objects, and brings it from
 * device bytes to the drawing. ParseRules creates a channel by key and AttachWindow gives it a
 * port; from then on OnIvsData finds it by port, while alarms and drawing find it by key. OnTimer
 * runs down the counters that alarms and data set. The state is guarded by lock_: the public entry
 * points take it, whereas GetChannel, GetOrCreateChannel and AddObject do not and need a caller
 * that holds it.
 */
#include "logic/ivs/ivslogic.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "logic/ivs/ivselements.h"

namespace {

constexpr size_t kMaxTrackPieces = 50;

// Names the same types as the track table in ivselements.cpp. A type added only there would have
// its track read and then ignored.
bool TakesAlarmTrack(int32_t type)
{
    return type == IVS_RULE_CROSS_LINE || type == IVS_RULE_CROSS_REGION || type == IVS_RULE_RETROGRADE ||
           type == IVS_RULE_CROSS_FENCE;
}

}  // namespace

CIvsLogic& GetIvsLogic()
{
    // Built on the first call, which C++ makes safe between threads, and destroyed at program
    // exit.
    static CIvsLogic ivs;
    return ivs;
}

CIvsLogic::~CIvsLogic()
{
    StopTimer();
    Clear();
}

void CIvsLogic::StopTimer()
{
    // Calls through the stored pointer, so the service must still exist when the timer is stopped,
    // also from the destructor.
    if (timerService_ != nullptr && timerId_ > 0)
        timerService_->KillTimer(timerId_);
    timerService_ = nullptr;
    timerId_ = -1;
}

int32_t CIvsLogic::StartTimer(OV_TimerService& service)
{
    if (timerId_ > 0)
        return -1;
    // The callback holds this, so the object has to outlive the timer.
    timerId_ = service.SetTimer(kTickMs, kTickMs, [this] { OnTimer(); });
    // Only a positive id counts as running. Any other result goes back to the caller, and a later
    // start is allowed.
    if (timerId_ > 0)
        timerService_ = &service;
    return timerId_;
}

CDrawIvsChnl* CIvsLogic::GetChannel(const std::string& key)
{
    // The result points into channels_, so it may be used only while the lock is held.
    const auto it = channels_.find(key);
    return it == channels_.end() ? nullptr : &it->second;
}

CDrawIvsChnl* CIvsLogic::GetOrCreateChannel(const std::string& key)
{
    return &channels_[key];
}

size_t CIvsLogic::ChannelCount()
{
    std::lock_guard lock(lock_);
    return channels_.size();
}

int CIvsLogic::RemoveChannel(const std::string& key, uint32_t window)
{
    std::lock_guard lock(lock_);
    const auto it = channels_.find(key);
    if (it == channels_.end())
        return -1;
    // Window 0 removes the channel whatever windows it has. Otherwise it goes with its last
    // window: of 7 and 8, removing 7 keeps it.
    if (window != 0) {
        it->second.windows.remove(window);
        if (!it->second.windows.empty())
            return 0;
    }
    channels_.erase(it);
    return 0;
}

int CIvsLogic::AttachWindow(const std::string& key, int32_t port, uint32_t window)
{
    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = GetChannel(key);
    if (channel == nullptr)
        return -1;
    // One port serves the whole channel, so the latest attach replaces it for the earlier windows
    // too.
    channel->port = port;
    if (std::find(channel->windows.begin(), channel->windows.end(), window) == channel->windows.end())
        channel->windows.push_back(window);
    return 0;
}

bool CIvsLogic::SetDisplayFlags(const std::string& key, bool value, int32_t kind)
{
    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = GetChannel(key);
    if (channel == nullptr)
        return false;
    // IVS_SHOW_BOTH passes both tests; an unknown kind passes neither and still returns true.
    if (kind == IVS_SHOW_RULES || kind == IVS_SHOW_BOTH)
        channel->rulesShown = value;
    if (kind == IVS_SHOW_OBJECTS || kind == IVS_SHOW_BOTH)
        channel->objectsShown = value;
    return true;
}

bool CIvsLogic::GetDisplayFlag(const std::string& key, bool* value, int32_t kind)
{
    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = GetChannel(key);
    if (channel == nullptr || value == nullptr)
        return false;
    // For IVS_SHOW_BOTH the answer is the objects flag alone. An unknown kind leaves *value as it
    // was.
    if (kind == IVS_SHOW_RULES)
        *value = channel->rulesShown;
    else if (kind == IVS_SHOW_OBJECTS || kind == IVS_SHOW_BOTH)
        *value = channel->objectsShown;
    return true;
}

void CIvsLogic::Clear()
{
    std::lock_guard lock(lock_);
    channels_.clear();
}

int CIvsLogic::ParseRules(const std::string& key, int32_t count, const uint8_t* buffer, size_t length)
{
    if (key.empty())
        return -1;
    // The records are read before the lock is taken.
    IvsRuleMap rules = ParseIvsRuleSet(count, buffer, length);
    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = GetOrCreateChannel(key);
    // Replaces the whole set, so a null buffer or a count of 0 leaves the channel without rules.
    // Its port, windows and objects stay.
    channel->rules = std::move(rules);
    return 0;
}

void CIvsLogic::AddObject(CDrawIvsChnl& channel, CDrawIvsObject object)
{
    const int32_t id = object.id;
    channel.objects.insert_or_assign(id, std::move(object));
    // Over the limit the map's first entry goes, which need not be the oldest and may be the one
    // just added, so no reference to it should be kept after this call.
    if (channel.objects.size() > CDrawIvsChnl::kMaxObjects)
        channel.objects.erase(channel.objects.begin());
}

int CIvsLogic::OnIvsEvent(const std::string& key, int32_t type, const uint8_t* data, size_t length)
{
    IvsEvent event;
    // The result is acted on only further down, because an alarm of a refused type still makes its
    // rule blink.
    const int parsed = ParseIvsEvent(type, data, length, &event);
    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = GetChannel(key);
    if (channel == nullptr || data == nullptr)
        return -1;
    const auto rule = channel->rules.find(event.ruleName);
    // A rule that is still blinking keeps its count, so repeated alarms do not restart it.
    if (rule != channel->rules.end() && rule->second && rule->second->Enabled() && rule->second->blinkCounter < 1)
        rule->second->blinkCounter = CDrawIvsObject::kAlarmTicks;
    if (parsed != 0)
        return -1;

    std::vector<DrawPoint> piece;
    // One alarm has one track; each of its objects gets a copy of this piece.
    if (TakesAlarmTrack(type)) {
        for (const DrawPoint& p : event.track)
            piece.push_back({p.x / kAlarmTrackUnitsDivisor, p.y / kAlarmTrackUnitsDivisor});
    }
    for (const IvsEventObject& record : event.objects) {
        const auto it = channel->objects.find(record.id);
        CDrawIvsObject fresh;
        // Refers either to the stored object or to the local one, so the lines below fill both
        // alike; a new one is stored at the end of the loop.
        CDrawIvsObject& object = it != channel->objects.end() ? it->second : fresh;
        object.alarm = CDrawIvsObject::kAlarmTicks;
        object.life = CDrawIvsObject::kLifeTicks;
        object.id = record.id;
        // Other types leave visible alone, so for a known object the decoder's last word stands.
        if (event.sticky) {
            object.visible = true;
            // OnIvsData reads this flag to keep the object visible when its element turns
            // inactive.
            object.sticky = true;
        }
        object.alarmBox.left = record.left / kAlarmTrackUnitsDivisor;
        object.alarmBox.top = record.top / kAlarmTrackUnitsDivisor;
        object.alarmBox.right = record.right / kAlarmTrackUnitsDivisor;
        object.alarmBox.bottom = record.bottom / kAlarmTrackUnitsDivisor;
        if (TakesAlarmTrack(type))
            object.alarmTrack.pieces.push_back(piece);
        if (it == channel->objects.end())
            AddObject(*channel, std::move(fresh));
    }
    return 0;
}

void CIvsLogic::OnIvsData(const uint8_t* buffer, size_t size, int32_t dataType, int32_t elementSize,
                          int32_t totalLength, int32_t action, int32_t /*sixth*/)
{
    if (buffer == nullptr || dataType != kObjectDataType)
        return;
    int32_t port = 0;
    std::vector<IvsDataElement> elements;
    if (!ParseIvsData(buffer, size, elementSize, totalLength, &port, &elements))
        return;

    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = nullptr;
    // The first channel with this port takes the data, even if another has the same one.
    for (auto& [key, candidate] : channels_) {
        if (candidate.port == port) {
            channel = &candidate;
            break;
        }
    }
    if (channel == nullptr)
        return;
    if (action == IVS_DATA_CLEAR) {
        channel->objects.clear();
        return;
    }
    if (action != IVS_DATA_UPDATE)
        return;

    for (const IvsDataElement& element : elements) {
        if (element.state == IVS_OBJECT_GONE) {
            channel->objects.erase(element.id);
            continue;
        }
        const size_t used = element.UsedEntries();
        // Without entries there is no position to take over, and the object's life is not renewed
        // either. Inactive elements go on, since they may have to hide an object.
        if (used == 0 && element.state != IVS_OBJECT_INACTIVE)
            continue;
        std::vector<DrawPoint> polyline;
        for (size_t k = 0; k < used; ++k)
            polyline.push_back({element.entries[k].cx, element.entries[k].cy});
        const bool active = element.state != IVS_OBJECT_INACTIVE;

        // Needs used > 0, as used - 1 would wrap at 0. Centre (420, 345) with half sizes 40 and 80
        // gives 380 to 460 across and 265 to 425 down.
        auto setBox = [&](CDrawRect& box) {
            const IvsDataElement::Entry& last = element.entries[used - 1];
            box.left = last.cx - last.halfWidth;
            box.top = last.cy - last.halfHeight;
            box.right = last.cx + last.halfWidth;
            box.bottom = last.cy + last.halfHeight;
        };

        const auto it = channel->objects.find(element.id);
        if (it == channel->objects.end()) {
            CDrawIvsObject object;
            object.life = CDrawIvsObject::kLifeTicks;
            object.alarm = 0;
            object.id = element.id;
            object.visible = active;
            if (used > 0) {
                setBox(object.box);
                object.track.pieces.push_back(std::move(polyline));
            }
            AddObject(*channel, std::move(object));
            continue;
        }
        // Changed in place, not replaced, so that the alarm count, alarm box and sticky flag
        // survive the update.
        CDrawIvsObject& object = it->second;
        object.life = CDrawIvsObject::kLifeTicks;
        object.visible = active || object.sticky;
        if (used > 0) {
            setBox(object.box);
            object.track.pieces.push_back(std::move(polyline));
            // Each update adds one polyline; the 51st pushes out the oldest.
            if (object.track.pieces.size() > kMaxTrackPieces)
                object.track.pieces.pop_front();
        }
    }
}

void CIvsLogic::OnTimer()
{
    std::lock_guard lock(lock_);
    for (auto& [key, channel] : channels_) {
        for (auto& [name, rule] : channel.rules) {
            if (rule && rule->blinkCounter > 0)
                --rule->blinkCounter;
        }
        for (auto& [id, object] : channel.objects) {
            // The alarm count runs only while life does: life 1 and alarm 5 become 0 and 4, then
            // stand still until new data or an alarm renews life. A spent object stays in the map.
            if (object.life > 0) {
                --object.life;
                if (object.alarm > 0)
                    --object.alarm;
            }
        }
    }
}

bool CIvsLogic::DrawChannel(const std::string& key, IDrawContext& dc, int32_t width, int32_t height, int flag)
{
    // Held until the drawing is done, so that the timer and new data cannot change rules or
    // objects halfway through.
    std::lock_guard lock(lock_);
    CDrawIvsChnl* channel = GetChannel(key);
    if (channel == nullptr || width <= 0 || height <= 0)
        return false;
    // The size is set before each drawing because windows of different sizes may share the
    // channel.
    channel->SetSize(width, height);
    channel->Draw(dc, flag);
    return true;
}
