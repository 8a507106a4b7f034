// The simulated devices' answers to their clients' requests: login, queries, streams started,
// controlled and ended.
#include <algorithm>

#include "base/ov_api/ov_file.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"
#include "tools/simplatform/simdevicesimpl.h"

using devwire::Message;
using devwire::MsgType;
using qelstream::FrameKind;

// Turns a client's channel number into the device's index from 0, or -1 when there is no such
// channel. The vendor dialect counts from 1: its channel 3 is index 2, while the maker's 3 is
// index 3.
int32_t CSimDevices::Impl::ChannelOf(const Connection& conn, uint32_t channel) const
{
    const int32_t c =
        conn.dialect == devwire::kDialectVendor ? static_cast<int32_t>(channel) - 1 : static_cast<int32_t>(channel);
    return c >= 0 && c < devices[conn.device].shape.channels ? c : -1;
}

// Checks the form of the message, then an injected fault, then user and password. The connection
// changes only after all of them pass, so a refused login leaves an earlier one as it was.
void CSimDevices::Impl::OnLogin(Connection& conn, const Message& m)
{
    Device& dev = devices[conn.device];
    devwire::Reader r(m.body);
    uint32_t dialect = 0;
    std::string user;
    std::string password;
    if (!r.U32(&dialect) || !r.Str(&user, 63) || !r.Str(&password, 63) ||
        (dialect != devwire::kDialectMaker && dialect != devwire::kDialectVendor)) {
        AnswerStatus(conn, m.id, devwire::kBadRequest);
        return;
    }
    // A positive count refuses that many logins and a negative one refuses until it is changed:
    // with 2, the next two get loginStatus and the third is checked normally. Malformed logins do
    // not use up the count.
    if (dev.loginFaults != 0) {
        if (dev.loginFaults > 0) {
            --dev.loginFaults;
        }
        AnswerStatus(conn, m.id, dev.loginStatus);
        return;
    }
    if (user != config.user) {
        AnswerStatus(conn, m.id, devwire::kBadUser);
        return;
    }
    // With no password configured, any password is accepted.
    if (!config.password.empty() && password != config.password) {
        AnswerStatus(conn, m.id, devwire::kBadPassword);
        return;
    }
    // Later requests on this connection have their channel numbers read in this dialect.
    conn.dialect = dialect;
    conn.loggedIn = true;
    devwire::Writer w;
    // After the status and the channel count comes 1 for the vendor and 0 for the maker, in step
    // with the numbering ChannelOf expects.
    w.U32(devwire::kOk)
        .U32(static_cast<uint32_t>(dev.shape.channels))
        .U32(dialect == devwire::kDialectVendor ? 1 : 0)
        .Str("SIM-" + dev.shape.id);
    Answer(conn, m.id, w);
}

// Lists the channel's recordings that overlap the period, in stored order and at most max of them;
// matches beyond that are left out without notice, and a max of 0 gives an empty list with kOk.
void CSimDevices::Impl::OnQuery(Connection& conn, const Message& m)
{
    devwire::Reader r(m.body);
    uint32_t channel = 0;
    uint32_t kind = 0;
    int64_t start = 0;
    int64_t end = 0;
    std::string card;
    uint32_t max = 0;
    if (!r.U32(&channel) || !r.U32(&kind) || !r.I64(&start) || !r.I64(&end) || !r.Str(&card, 31) || !r.U32(&max)) {
        AnswerStatus(conn, m.id, devwire::kBadRequest);
        return;
    }
    const int32_t c = ChannelOf(conn, channel);
    if (c < 0) {
        AnswerStatus(conn, m.id, devwire::kNoSuchChannel);
        return;
    }
    std::vector<const devwire::RecordItem*> found;
    for (const Recording& rec : devices[conn.device].recordings[static_cast<size_t>(c)]) {
        const devwire::RecordItem& item = rec.item;
        const bool kindFits = kind == devwire::kQueryAll || kind == item.kind;
        // The card counts only in a card query. Leading "F" characters are stripped from it and
        // the rest may stand anywhere in the recording's card: "FF12" looks for "12". A card of
        // nothing but "F" leaves an empty text, which every card contains.
        const bool cardFits = kind != devwire::kRecordCard || card.empty() ||
                              item.card.find(card.substr(card.find_first_not_of('F') == std::string::npos
                                                             ? card.size()
                                                             : card.find_first_not_of('F'))) != std::string::npos;
        // Periods that merely touch do not overlap: a recording from 100 to 200 is not found by a
        // query from 200 to 300.
        if (kindFits && cardFits && item.end > start && item.start < end && found.size() < max) {
            found.push_back(&item);
        }
    }
    devwire::Writer w;
    w.U32(devwire::kOk).U32(static_cast<uint32_t>(found.size()));
    for (const devwire::RecordItem* item : found) {
        // A copy, because the channel number is changed for the vendor while the stored record
        // keeps counting from 0.
        devwire::RecordItem out = *item;
        if (conn.dialect == devwire::kDialectVendor) {
            out.channel += 1;
        }
        devwire::WriteRecord(w, out);
    }
    Answer(conn, m.id, w);
}

// Appends the whole file to the stream's bytes but indexes only the frames within fromMs and toMs,
// both included; total grows by those frames alone. A file that cannot be read leaves the stream
// unchanged.
bool CSimDevices::Impl::LoadFrames(Stream& s, const Recording& rec, int64_t fromMs, int64_t toMs)
{
    std::string text;
    if (OV_ReadFile(rec.path, kSimRecordingMaxBytes, &text) != 0) {
        return false;
    }
    const std::vector<uint8_t> file(text.begin(), text.end());
    qelstream::FrameView frame;
    size_t at = 0;
    size_t consumed = 0;
    // Frame offsets count from the start of the joined bytes, so the size before this file is
    // added to each: with 5000 bytes already held, a frame at 120 is kept as 5120.
    const size_t base = s.bytes->size();
    // Stops at the first place that does not parse as a frame, so the frames before a damaged or
    // cut tail are still used.
    while (qelstream::ParseFrame(file.data() + at, file.size() - at, &frame, &consumed) ==
           qelstream::ParseResult::Frame) {
        if (frame.header.timeMs >= fromMs && frame.header.timeMs <= toMs) {
            s.frames.push_back(FrameRef{base + at, static_cast<uint32_t>(consumed), frame.header.timeMs,
                                        frame.header.kind == FrameKind::Video && frame.header.keyFrame()});
            s.total += consumed;
        }
        at += consumed;
    }
    s.bytes->insert(s.bytes->end(), file.begin(), file.end());
    return true;
}

// Builds the stream locally and puts it into the connection only once every check has passed, so a
// refused start leaves neither a stream nor a changed count behind.
void CSimDevices::Impl::OnStart(Connection& conn, const Message& m)
{
    Device& dev = devices[conn.device];
    devwire::Reader r(m.body);
    Stream s;
    s.dialect = conn.dialect;
    s.live = m.type == MsgType::LiveStart;
    uint32_t channel = 0;
    std::string name;
    uint32_t drive = 0;
    uint32_t cluster = 0;
    int64_t start = 0;
    int64_t end = 0;
    bool ok = r.U32(&s.id);
    if (m.type == MsgType::LiveStart) {
        uint32_t streamType = 0;
        ok = ok && r.U32(&channel) && r.U32(&streamType);
    } else if (m.type == MsgType::PlayFile) {
        ok = ok && r.Str(&name, 99) && r.U32(&channel) && r.U32(&drive) && r.U32(&cluster);
    } else {
        ok = ok && r.U32(&channel) && r.I64(&start) && r.I64(&end);
    }
    // The client chooses the stream id, which must not be in use on this connection.
    if (!ok || conn.streams.count(s.id) != 0) {
        AnswerStatus(conn, m.id, devwire::kBadRequest);
        return;
    }
    const Recording* file = nullptr;
    // A file is looked up by name across all channels or, when the name is empty, by channel and
    // cluster. The loops run to the end, so the last match is the one played.
    if (m.type == MsgType::PlayFile) {
        for (const auto& list : dev.recordings) {
            for (const Recording& rec : list) {
                if ((!name.empty() && rec.item.name == name) ||
                    (name.empty() && rec.item.channel == channel && rec.item.cluster == cluster)) {
                    file = &rec;
                }
            }
        }
        if (file == nullptr) {
            AnswerStatus(conn, m.id, devwire::kNoSuchFile);
            return;
        }
        s.channel = static_cast<int32_t>(file->item.channel);
    } else {
        s.channel = ChannelOf(conn, channel);
        if (s.channel < 0) {
            AnswerStatus(conn, m.id, devwire::kNoSuchChannel);
            return;
        }
    }
    if (dev.busy.count(s.channel) != 0) {
        AnswerStatus(conn, m.id, devwire::kChannelBusy);
        return;
    }
    const int64_t now = NowMs();
    if (s.live) {
        // A live stream needs at least one frame in the channel's clip, otherwise it is refused
        // here.
        if (ClipOf(dev, s.channel).frames.empty()) {
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
        }
        s.startMs = now;
        s.framesSent = 0;
        AnswerStatus(conn, m.id, devwire::kOk);
        conn.streams[s.id] = std::move(s);
        ++owner->liveStreams_;
        return;
    }
    s.bytes = std::make_shared<std::vector<uint8_t>>();
    if (file != nullptr) {
        LoadFrames(s, *file, 0, INT64_MAX);
    } else {
        for (const Recording& rec : dev.recordings[static_cast<size_t>(s.channel)]) {
            // Several recordings may overlap the period; their frames are joined in stored order.
            if (rec.item.end > start && rec.item.start < end) {
                // Seconds become milliseconds, and the 999 takes in the whole last second: 10 to
                // 12 covers 10000 to 12999.
                LoadFrames(s, rec, start * 1000, end * 1000 + 999);
            }
        }
    }
    // Also reached when a file could not be read, since the results of LoadFrames are not looked
    // at above.
    if (s.frames.empty()) {
        AnswerStatus(conn, m.id, devwire::kNoSuchFile);
        return;
    }
    s.started = conn.dialect == devwire::kDialectMaker;  // the vendor's playback waits for its start
    s.lastTickMs = now;
    s.lastPositionMs = now;
    devwire::Writer w;
    // The size of the chosen frames only, the same total that percent seeks and positions are
    // worked out from.
    w.U32(devwire::kOk).I64(static_cast<int64_t>(s.total));
    Answer(conn, m.id, w);
    conn.streams[s.id] = std::move(s);
    ++owner->playbackStreams_;
}

// Walks forward to the target, then back to a key frame. With frames of 1000, 400, 400 and 1000
// bytes, of which the first and last are key frames, offset 1500 falls in the third, and playback
// starts from the first.
void CSimDevices::Impl::Seek(Stream& s, uint64_t byteOffset, int64_t mediaMs, bool byTime)
{
    size_t i = 0;
    uint64_t offset = 0;
    const int64_t first = s.frames.empty() ? 0 : s.frames.front().timeMs;
    // By time, stops at the first frame at or after mediaMs, counted from the stream's first
    // frame; by bytes, at the frame that holds byteOffset.
    while (i < s.frames.size() &&
           (byTime ? s.frames[i].timeMs - first < mediaMs : offset + s.frames[i].length <= byteOffset)) {
        offset += s.frames[i].length;
        ++i;
    }
    // A target past the end also steps back, so it lands on the last key frame. Without any key
    // frame the walk ends at the first frame.
    while (i > 0 && (i >= s.frames.size() || !s.frames[i].key)) {  // from a key frame
        --i;
        offset -= s.frames[i].length;
    }
    s.next = i;
    // The position is carried over as bytes sent, so the percentage follows the seek. Clearing
    // finished lets an ended playback run again, and dropping pending discards what was prepared
    // at the old place.
    s.sent = offset;
    s.finished = false;
    s.pending.clear();
    s.mediaMs = i < s.frames.size() ? s.frames[i].timeMs - first : 0;
}

// Works on playback only: a live stream's id is refused like an unknown one. Each accepted command
// is answered with a value, which is 0 except for the percentage.
void CSimDevices::Impl::OnControl(Connection& conn, const Message& m)
{
    devwire::Reader r(m.body);
    uint32_t id = 0;
    uint32_t command = 0;
    int64_t value = 0;
    if (!r.U32(&id) || !r.U32(&command) || !r.I64(&value)) {
        AnswerStatus(conn, m.id, devwire::kBadRequest);
        return;
    }
    auto it = conn.streams.find(id);
    if (it == conn.streams.end() || it->second.live) {
        AnswerStatus(conn, m.id, devwire::kBadRequest);
        return;
    }
    Stream& s = it->second;
    int64_t answer = 0;
    switch (command) {
        case devwire::kPlayStart:
            s.started = true;
            break;
        case devwire::kPlayPause:
            s.paused = true;
            break;
        case devwire::kPlayResume:
            s.paused = false;
            break;
        case devwire::kPlaySeekSeconds:
            Seek(s, 0, value * 1000, true);
            break;
        case devwire::kPlaySeekKb:
            Seek(s, static_cast<uint64_t>(value < 0 ? 0 : value) * 1024, 0, false);
            break;
        case devwire::kPlaySeekPercent:
            // Held to 0 through 100: 50 of 5000 bytes seeks to byte 2500. At 100 the walk passes
            // every frame, so playback resumes from the last key frame instead of ending.
            Seek(s, s.total * static_cast<uint64_t>(value < 0 ? 0 : value > 100 ? 100 : value) / 100, 0, false);
            break;
        case devwire::kPlayGetPercent:
            // A total of 0 is answered before the division; 2500 of 10000 bytes sent gives 25.
            answer = s.finished || s.total == 0 ? 100 : static_cast<int64_t>(s.sent * 100 / s.total);
            break;
        case devwire::kPlayFaster:
            // Speed doubles and halves around 8, the normal value, and stays between 1 and 128.
            s.speed = s.speed < 128 ? s.speed * 2 : s.speed;
            break;
        case devwire::kPlaySlower:
            s.speed = s.speed > 1 ? s.speed / 2 : s.speed;
            break;
        case devwire::kPlayNormal:
            s.speed = 8;
            break;
        default:
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
    }
    devwire::Writer w;
    w.U32(devwire::kOk).I64(answer);
    Answer(conn, m.id, w);
}

// Takes back the count OnStart added, reading the kind before the erase; the iterator is invalid
// afterwards.
void CSimDevices::Impl::EndStream(Connection& conn, std::map<uint32_t, Stream>::iterator it)
{
    if (it->second.live) {
        --owner->liveStreams_;
    } else {
        --owner->playbackStreams_;
    }
    conn.streams.erase(it);
}

void CSimDevices::Impl::OnMessage(Connection& conn, const Message& m)
{
    // A silent device drops logins too, and its clients get no answer at all.
    if (devices[conn.device].silent) {
        return;
    }
    // Allowed again on a connection already logged in; running streams keep the dialect they were
    // started with.
    if (m.type == MsgType::Login) {
        OnLogin(conn, m);
        return;
    }
    // Passing this means a login has set the dialect that the handlers below number channels by.
    if (!conn.loggedIn) {
        AnswerStatus(conn, m.id, devwire::kNotLoggedIn);
        return;
    }
    switch (m.type) {
        case MsgType::Logout:
            AnswerStatus(conn, m.id, devwire::kOk);
            conn.loggedIn = false;
            // Takes begin() anew on each pass, since EndStream erases the entry. The connection
            // itself stays and may log in again.
            while (!conn.streams.empty()) {
                EndStream(conn, conn.streams.begin());
            }
            break;
        case MsgType::Query:
            OnQuery(conn, m);
            break;
        case MsgType::LiveStart:
        case MsgType::PlayFile:
        case MsgType::PlayTime:
            OnStart(conn, m);
            break;
        case MsgType::PlayControl:
            OnControl(conn, m);
            break;
        case MsgType::LiveStop:
        case MsgType::PlayStop: {
            devwire::Reader r(m.body);
            uint32_t id = 0;
            // An unreadable id is treated like an unknown one. Either stop message ends a stream
            // of either kind, as the kind is not compared.
            auto it = r.U32(&id) ? conn.streams.find(id) : conn.streams.end();
            if (it == conn.streams.end()) {
                AnswerStatus(conn, m.id, devwire::kBadRequest);
            } else {
                EndStream(conn, it);
                AnswerStatus(conn, m.id, devwire::kOk);
            }
            break;
        }
        default:
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            break;
    }
}
