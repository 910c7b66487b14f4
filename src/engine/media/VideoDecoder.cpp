#include "engine/media/VideoDecoder.h"

#include "engine/core/FrameWake.h"
#include "engine/core/Result.h"
#include "engine/media/AudioClip.h"
#include "engine/media/VideoScaler.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

struct VideoDecoder::Mailbox {
    std::mutex mutex;
    std::condition_variable wake;  // the worker waits on it for commands
    // Worker to main thread.
    std::deque<std::shared_ptr<VideoFrame>> frames;
    std::optional<VideoInfo> prepared;
    std::optional<std::string> error;
    std::vector<std::string> notes;  // damage that was skipped, for the log
    bool ended = false;
    // Main thread to worker.
    bool stopping = false;
    std::optional<double> seekTo;
    std::shared_ptr<AudioStream> seekAudio;
    bool wakeOnPicture = false;  // the next picture queued ends the frame loop's wait
    std::atomic<bool> stop{false};  // read without the lock by the file reader
    std::atomic<std::size_t> picturesDecoded{0};
    std::atomic<std::uint64_t> pictureSize{0};  // width << 32 | height
    std::atomic<std::uint64_t> pictureBox{0};   // likewise
};

namespace {
using Mailbox = VideoDecoder::Mailbox;
using namespace std::chrono_literals;

constexpr int ioBufferBytes = 64 * 1024;
// Compressed video read ahead while the frame queue is full, so the sound can go on being read
// from a clip whose tracks are interleaved coarsely.
constexpr std::size_t maxPendingPackets = 240;
// A seek whose target lies this far past the keyframe before it catches up with more threads.
constexpr double catchUpFrom = 1.0;
// A clip whose pictures stop this long before its stated length is taken as truncated.
constexpr double truncationTolerance = 0.5;
// Larger pictures are refused: one would take hundreds of megabytes, and a screen shows no more.
constexpr int maxPictureSide = 4096;
// Damaged packets in a row after which a track is taken as unreadable.
constexpr int maxDamagedInARow = 50;

std::uint64_t PackedSize(int width, int height) {
    const auto w = static_cast<std::uint64_t>(std::max(width, 0)), h = static_cast<std::uint64_t>(std::max(height, 0));
    return w << 32 | h;
}
int PackedWidth(std::uint64_t size) { return static_cast<int>(size >> 32); }
int PackedHeight(std::uint64_t size) { return static_cast<int>(size & 0xFFFFFFFFu); }

// The size a picture is drawn at when fitted inside the box with its proportions kept; never
// larger than it is.
std::pair<int, int> FittedInside(std::uint64_t box, int width, int height) {
    const int boxWidth = PackedWidth(box), boxHeight = PackedHeight(box);
    if (boxWidth <= 0 || boxHeight <= 0 || (width <= boxWidth && height <= boxHeight)) return {width, height};
    const double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
    auto scaled = [scale](int side) { return std::max(1, static_cast<int>(std::lround(side * scale))); };
    return {scaled(width), scaled(height)};
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The clip's bytes: a range of a file, read in place.
struct ClipReader {
    std::FILE* file = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    // Points at the mailbox's stop flag, so a long FFmpeg call can be broken off from inside its
    // reads.
    const std::atomic<bool>* stop = nullptr;

    // Reads at most up to the end of the clip's range, so bytes that follow it in the file are
    // never handed to FFmpeg. With offset 1000, size 500 and position 400, a request for 4096
    // bytes gets 100, read from file position 1400.
    static int Read(void* opaque, std::uint8_t* buffer, int wanted) {
        auto& self = *static_cast<ClipReader*>(opaque);
        if (self.stop->load(std::memory_order_relaxed)) return AVERROR_EXIT;
        const std::uint64_t left = self.size - self.position;
        if (left == 0) return AVERROR_EOF;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(wanted)));
        if (std::fseek(self.file, static_cast<long>(self.offset + self.position), SEEK_SET) != 0) return AVERROR(EIO);
        const std::size_t got = std::fread(buffer, 1, count, self.file);
        // A file shorter than the range counts as its end; CheckEnd then compares the pictures
        // with the stated length.
        if (got == 0) return AVERROR_EOF;
        self.position += got;
        return static_cast<int>(got);
    }

    // Moves only the position within the clip, as Read seeks the file itself before each read. A
    // size query moves nothing, the force flag is masked off, and a target equal to the size is
    // allowed, after which Read reports the end.
    static std::int64_t Seek(void* opaque, std::int64_t to, int whence) {
        auto& self = *static_cast<ClipReader*>(opaque);
        if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(self.size);
        std::int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = static_cast<std::int64_t>(self.position); break;
            case SEEK_END: base = static_cast<std::int64_t>(self.size); break;
            default: return AVERROR(EINVAL);
        }
        const std::int64_t target = base + to;
        if (target < 0 || target > static_cast<std::int64_t>(self.size)) return AVERROR(EINVAL);
        self.position = static_cast<std::uint64_t>(target);
        return target;
    }
};

// The decoding thread's state: every FFmpeg handle of the clip, used by this thread alone.
class Worker {
public:
    Worker(VideoClip clip, std::shared_ptr<Mailbox> box, std::shared_ptr<AudioStream> audio)
        : clip(std::move(clip)), mailbox(std::move(box)), audioStream(std::move(audio)) {}
    ~Worker() { Close(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Run();

private:
    Status Open();
    Status OpenInput();
    void CloseInput();
    // The length the container states, or else its longest track's, or else 0.
    double StatedLength() const;
    bool HeaderStatesTracks() const;
    double ContainerStart() const;
    // The length found by reading every packet: the end of the last one.
    Result<double> ScanLength();
    Status OpenVideo();
    Status OpenAudio();
    void Close();
    // One piece of work; false when there was nothing to do.
    Result<bool> Step();
    Status ReadPacket();
    Status DecodeVideo();
    // Shows the keyframe decoding starts from at once, where it is the first picture to show.
    Status ShowKeyframeAhead();
    // Takes every picture the decoder has ready; true at the end of its pictures.
    Result<bool> ReceivePictures(AVCodecContext* decoding);
    // Hands decoding back from the catching-up decoder at a keyframe past the seek's target.
    Status EndCatchUp();
    // Where the keyframe a seek to `seconds` decodes from lies, as the clip's index says.
    double KeyframeBefore(double seconds) const;
    AVCodecContext* NewPictureDecoder(int threads) const;
    // The packet's picture is shown before the seek's target, so it would be dropped once decoded.
    bool BeforeTarget(const AVPacket& compressed) const;
    Status DecodeAudio(const AVPacket* compressed);
    Status ConvertAudio(const AVFrame& decoded);
    void WriteBacklog();
    Status FinishInput();
    void ApplySeek(double seconds, std::shared_ptr<AudioStream> audio);
    Result<bool> CheckEnd();

    bool TakeCommands();  // false when asked to stop
    bool QueueFrame(AVFrame* decoded, double seconds, int width, int height);
    // The picture as it is queued: shrunk to the size it is drawn at, or else as decoded.
    AVFrame* Kept(AVFrame& decoded);
    std::size_t QueuedFrames();
    void Report(std::string error);
    void Note(std::string text);
    // A packet the codec refused: skipped and noted, unless too many came in a row.
    Status SkipDamaged(const char* track, int code, int& inARow);
    void FinishAudio();
    double SecondsOf(std::int64_t timestamp, AVRational base) const;

    VideoClip clip;
    std::shared_ptr<Mailbox> mailbox;
    std::shared_ptr<AudioStream> audioStream;
    ClipReader reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    // After a seek far from the keyframe before it: a decoder with more threads, used until the
    // next keyframe after the target, so catching up costs less wall time.
    AVCodecContext* catchUp = nullptr;
    int playingThreads = 1;
    AVCodecContext* audio = nullptr;
    SwrContext* resampler = nullptr;
    VideoScaler shrinker;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    VideoInfo info;
    double startOffset = 0;  // the container's start time, so clip time begins at 0

    std::deque<AVPacket*> pendingVideo;
    std::vector<float> converted;
    std::vector<float> backlog;  // converted sound waiting for room in the stream
    std::size_t backlogAt = 0;   // frames of it already written
    double seekTarget = 0;       // pictures and sound before it are dropped
    double lastPicture = -1;
    // Since the open or the last seek: whether the keyframe decoding starts from was shown ahead,
    // and the time of that picture, which is not queued a second time.
    bool keyframeAheadTried = false;
    std::optional<double> shownAhead;
    // Where the next picture without a timestamp lies: counted from the open or the seek by the
    // frame rate.
    double nextUntimed = 0;
    std::size_t picturesDecoded = 0;  // since the open or the last seek
    bool untimed = false;             // a picture came without a timestamp
    int damagedVideoInARow = 0;
    int damagedAudioInARow = 0;
    bool inputEnded = false;
    bool videoEnded = false;
    bool audioRead = false;  // every packet of sound decoded
    bool audioFinished = false;
    bool endReported = false;
};

void Worker::Run() {
    if (Status opened = Open(); !opened) {
        Report(opened.Error());
        return;
    }
    {
        std::lock_guard lock(mailbox->mutex);
        mailbox->prepared = info;
    }
    while (TakeCommands()) {
        Result<bool> worked = Step();
        if (!worked) {
            // A requested stop makes the reads fail, so an error at that moment says nothing about
            // the clip.
            if (!mailbox->stop.load()) Report(worked.Error());
            return;
        }
        if (!worked.Value()) {
            std::unique_lock lock(mailbox->mutex);
            // The short timeout is needed because nobody signals when a picture is popped or the
            // stream gains room. Only stopping and seeking end the wait early.
            mailbox->wake.wait_for(lock, 4ms, [&] { return mailbox->stopping || mailbox->seekTo.has_value(); });
        }
    }
}

Status Worker::Open() {
    if (clip.size == 0) return Fail(fmt::format("video \"{}\" is empty", clip.name));
    reader.file = std::fopen(clip.filePath.c_str(), "rb");
    if (!reader.file) return Fail(fmt::format("cannot open video file {}", clip.filePath.string()));
    reader.offset = clip.offset;
    reader.size = clip.size;
    reader.stop = &mailbox->stop;
    if (Status opened = OpenInput(); !opened) return opened;
    info.length = StatedLength();
    if (info.length <= 0) {
        // A clip written live states no length: read it through once, then open it afresh.
        Result<double> scanned = ScanLength();
        if (!scanned) return scanned.TakeFailure();
        info.length = scanned.Value();
        CloseInput();
        if (Status opened = OpenInput(); !opened) return opened;
    }
    if (Status opened = OpenVideo(); !opened) return opened;
    if (audioStream)
        if (Status opened = OpenAudio(); !opened) return opened;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex) format->streams[i]->discard = AVDISCARD_ALL;

    info.width = video->width;
    info.height = video->height;
    const AVRational rate = av_guess_frame_rate(format, format->streams[videoIndex], nullptr);
    if (rate.num > 0 && rate.den > 0) info.frameDuration = av_q2d(av_inv_q(rate));
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return Fail("out of memory opening a video");
    return {};
}

Status Worker::OpenInput() {
    reader.position = 0;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferBytes));
    io = buffer ? avio_alloc_context(buffer, ioBufferBytes, 0, &reader, &ClipReader::Read, nullptr, &ClipReader::Seek) : nullptr;
    if (!io) {
        av_free(buffer);
        return Fail("out of memory opening a video");
    }
    format = avformat_alloc_context();
    if (!format) return Fail("out of memory opening a video");
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (int code = avformat_open_input(&format, nullptr, nullptr, nullptr); code < 0)
        return Fail(fmt::format("\"{}\" is not a video clip ({})", clip.name, AvError(code)));
    if (!HeaderStatesTracks())
        if (int code = avformat_find_stream_info(format, nullptr); code < 0)
            return Fail(fmt::format("cannot read the tracks of video \"{}\" ({})", clip.name, AvError(code)));
    startOffset = ContainerStart();
    return {};
}

// An MP4 header states every track's codec, size, rate and length; reading ahead to find them
// decodes a whole picture before the first one is shown (a 1080p picture costs about 10 ms).
bool Worker::HeaderStatesTracks() const {
    if (std::string_view(format->iformat->name).find("mp4") == std::string_view::npos || format->duration <= 0) return false;
    bool pictures = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters& parameters = *format->streams[i]->codecpar;
        if (parameters.codec_id == AV_CODEC_ID_NONE) return false;
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
            if (parameters.width <= 0 || parameters.height <= 0 || parameters.extradata_size <= 0) return false;
            pictures = true;
        }
        if (parameters.codec_type == AVMEDIA_TYPE_AUDIO && (parameters.sample_rate <= 0 || parameters.ch_layout.nb_channels <= 0))
            return false;
    }
    return pictures;
}

// The earliest start of any track, as the container's own start time counts it.
double Worker::ContainerStart() const {
    if (format->start_time != AV_NOPTS_VALUE) return static_cast<double>(format->start_time) / AV_TIME_BASE;
    std::optional<double> earliest;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        if (stream.start_time == AV_NOPTS_VALUE) continue;
        const double start = static_cast<double>(stream.start_time) * av_q2d(stream.time_base);
        earliest = earliest ? std::min(*earliest, start) : start;
    }
    return earliest.value_or(0);
}

void Worker::CloseInput() {
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
}

// In clip time, which starts at the earliest track. The tracks' own ends count first: an MP4
// states its length from the container's zero, so a clip whose tracks start late would otherwise
// seem to stop short of it.
double Worker::StatedLength() const {
    std::optional<double> tracksEnd;  // of the picture and sound tracks that say where they start
    double longest = 0;               // of any track, where none says so and the header is silent
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        if (stream.duration <= 0) continue;
        const double base = av_q2d(stream.time_base);
        longest = std::max(longest, static_cast<double>(stream.duration) * base);
        const AVMediaType type = stream.codecpar->codec_type;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || stream.start_time == AV_NOPTS_VALUE) continue;
        const double end = static_cast<double>(stream.start_time + stream.duration) * base;
        tracksEnd = std::max(tracksEnd.value_or(end), end);
    }
    if (tracksEnd) return *tracksEnd - startOffset;
    if (format->duration > 0) return static_cast<double>(format->duration) / AV_TIME_BASE;
    return longest;
}

Result<double> Worker::ScanLength() {
    const int pictures = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* scanned = av_packet_alloc();
    if (!scanned) return Fail("out of memory opening a video");
    double end = 0;
    std::size_t untimedPictures = 0;
    int code = 0;
    while ((code = av_read_frame(format, scanned)) >= 0) {
        const AVStream& stream = *format->streams[scanned->stream_index];
        const std::int64_t stamp = scanned->pts != AV_NOPTS_VALUE ? scanned->pts : scanned->dts;
        if (stamp != AV_NOPTS_VALUE)
            end = std::max(end, SecondsOf(stamp + std::max<std::int64_t>(scanned->duration, 0), stream.time_base));
        else if (scanned->stream_index == pictures)
            ++untimedPictures;
        av_packet_unref(scanned);
    }
    av_packet_free(&scanned);
    if (code != AVERROR_EOF) {
        if (mailbox->stop.load()) return Fail("stopped");
        return Fail(fmt::format("video \"{}\" cannot be read through ({}); it is damaged", clip.name, AvError(code)));
    }
    untimed = untimedPictures > 0;
    if (untimed && pictures >= 0) {
        const AVRational rate = av_guess_frame_rate(format, format->streams[pictures], nullptr);
        const double each = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : info.frameDuration;
        end = std::max(end, static_cast<double>(untimedPictures) * each);
    }
    return end;
}

Status Worker::OpenVideo() {
    const AVCodec* codec = nullptr;
    videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex < 0 || !codec) return Fail(fmt::format("video \"{}\" has no picture track it can decode", clip.name));
    const AVCodecParameters& parameters = *format->streams[videoIndex]->codecpar;
    const AVRational rate = av_guess_frame_rate(format, format->streams[videoIndex], nullptr);
    const double framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30;
    playingThreads = VideoDecoder::DecodingThreads(parameters.width, parameters.height, framesPerSecond);
    video = NewPictureDecoder(playingThreads);
    if (!video) return Fail(fmt::format("cannot decode the pictures of \"{}\"", clip.name));
    if (video->width <= 0 || video->height <= 0) return Fail(fmt::format("video \"{}\" has no picture size", clip.name));
    if (video->width > maxPictureSide || video->height > maxPictureSide)
        return Fail(fmt::format("video \"{}\" is {}x{}; pictures larger than {}x{} are not played", clip.name, video->width,
                                video->height, maxPictureSide, maxPictureSide));
    return {};
}

AVCodecContext* Worker::NewPictureDecoder(int threads) const {
    const AVCodecParameters& parameters = *format->streams[videoIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context) return nullptr;
    avcodec_parameters_to_context(context, &parameters);
    // Also refuses a picture that grows past the limit after the first.
    context->max_pixels = static_cast<std::int64_t>(maxPictureSide) * maxPictureSide;
    context->thread_count = threads;
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
    return context;
}

Status Worker::OpenAudio() {
    const AVCodec* codec = nullptr;
    audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, &codec, 0);
    if (audioIndex < 0 || !codec) {
        audioIndex = -1;  // a silent clip plays by the frame clock
        return {};
    }
    audio = avcodec_alloc_context3(codec);
    if (!audio) return Fail("out of memory opening a video");
    avcodec_parameters_to_context(audio, format->streams[audioIndex]->codecpar);
    if (int code = avcodec_open2(audio, codec, nullptr); code < 0)
        return Fail(fmt::format("cannot decode the sound of \"{}\" ({})", clip.name, AvError(code)));
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Whatever the track holds is converted to interleaved stereo floats at the mixer's rate, the
    // layout AudioStream::Write takes.
    if (int code = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, AudioClip::sampleRate, &audio->ch_layout,
                                       audio->sample_fmt, audio->sample_rate, 0, nullptr);
        code < 0 || swr_init(resampler) < 0)
        return Fail(fmt::format("cannot convert the sound of \"{}\"", clip.name));
    info.hasAudio = true;
    return {};
}

void Worker::Close() {
    for (AVPacket* p : pendingVideo) av_packet_free(&p);
    pendingVideo.clear();
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&resampler);
    avcodec_free_context(&catchUp);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    CloseInput();
    if (reader.file) std::fclose(reader.file);
    reader.file = nullptr;
}

// Takes the request under the lock but carries it out after releasing it, so the main thread never
// waits for a seek in the file. A stop wins over a waiting seek.
bool Worker::TakeCommands() {
    std::optional<double> seek;
    std::shared_ptr<AudioStream> seekAudio;
    {
        std::lock_guard lock(mailbox->mutex);
        if (mailbox->stopping) return false;
        seek = std::exchange(mailbox->seekTo, std::nullopt);
        seekAudio = std::move(mailbox->seekAudio);
    }
    if (seek) ApplySeek(*seek, std::move(seekAudio));
    return true;
}

void Worker::Report(std::string error) {
    std::lock_guard lock(mailbox->mutex);
    mailbox->error = std::move(error);
}

void Worker::Note(std::string text) {
    std::lock_guard lock(mailbox->mutex);
    mailbox->notes.push_back(std::move(text));
}

Status Worker::SkipDamaged(const char* track, int code, int& inARow) {
    if (code == AVERROR(ENOMEM) || ++inARow > maxDamagedInARow)
        return Fail(fmt::format("the {} of \"{}\" are damaged ({})", track, clip.name, AvError(code)));
    // One line for a run of damage, not one for each packet of it.
    if (inARow == 1) Note(fmt::format("skipping damaged packets of the {} of \"{}\" ({})", track, clip.name, AvError(code)));
    return {};
}

std::size_t Worker::QueuedFrames() {
    std::lock_guard lock(mailbox->mutex);
    return mailbox->frames.size();
}

AVFrame* Worker::Kept(AVFrame& decoded) {
    // Until the size it is drawn at is known the picture is fitted into the box it will be drawn
    // in, or else copied as it is: a queued picture of the decoder's own would make its pool
    // (never smaller again) grow by the queue's length.
    const std::uint64_t size = mailbox->pictureSize.load(std::memory_order_relaxed);
    const std::uint64_t box = mailbox->pictureBox.load(std::memory_order_relaxed);
    const auto [width, height] =
        size ? std::pair(PackedWidth(size), PackedHeight(size)) : FittedInside(box, decoded.width, decoded.height);
    AVFrame* kept = shrinker.PooledCopy(decoded, width, height);
    if (kept) {
        av_frame_unref(&decoded);
        return kept;
    }
    kept = av_frame_alloc();
    if (kept) av_frame_move_ref(kept, &decoded);
    return kept;
}

bool Worker::QueueFrame(AVFrame* decoded, double seconds, int width, int height) {
    auto picture = std::make_shared<VideoFrame>(decoded, seconds, width, height);
    std::lock_guard lock(mailbox->mutex);
    if (mailbox->seekTo) return false;  // decoded before a seek the worker has not seen yet
    mailbox->frames.push_back(std::move(picture));
    if (std::exchange(mailbox->wakeOnPicture, false)) FrameWake::Wake();
    return true;
}

// Turns a track's timestamp into clip time. A stamp of 126000 in units of 1/90000 is 1.4 s; in a
// container that starts at 1.4 s it becomes 0.
double Worker::SecondsOf(std::int64_t timestamp, AVRational base) const {
    return static_cast<double>(timestamp) * av_q2d(base) - startOffset;
}

// Does the most urgent thing first: waiting sound goes to the stream, then one packet's pictures
// are decoded if the queue has room, then one more packet is read. When none of these can go on,
// it checks for the end, and a false result sends Run to its short wait.
Result<bool> Worker::Step() {
    if (backlogAt < backlog.size() / AudioClip::channels) WriteBacklog();
    const bool backlogWaiting = !backlog.empty();
    const bool videoWork = !pendingVideo.empty() || (inputEnded && !videoEnded);
    // The limit is checked before decoding, and one call can yield several pictures, above all
    // when draining, so the queue may go somewhat over it.
    if (videoWork && QueuedFrames() < VideoDecoder::maxQueuedFrames) {
        if (Status decoded = DecodeVideo(); !decoded) return decoded.TakeFailure();
        return true;
    }
    // Sound is decoded as soon as it is read, so reading pauses while some of it still waits for
    // room; otherwise the backlog would grow without bound.
    if (!inputEnded && !backlogWaiting && pendingVideo.size() < maxPendingPackets) {
        if (Status read = ReadPacket(); !read) return read.TakeFailure();
        return true;
    }
    return CheckEnd();
}

Status Worker::ReadPacket() {
    const int code = av_read_frame(format, packet);
    if (code == AVERROR_EOF) return FinishInput();
    if (code < 0) {
        if (mailbox->stop.load()) return Fail("stopped");
        return Fail(fmt::format("video \"{}\" cannot be read on ({}); it is damaged or truncated", clip.name, AvError(code)));
    }
    Status result;
    if (packet->stream_index == videoIndex) {
        // The clone keeps its own reference to the data, so it survives the unref below, which
        // empties the packet for the next read.
        pendingVideo.push_back(av_packet_clone(packet));
    } else if (packet->stream_index == audioIndex) {
        result = DecodeAudio(packet);
    }
    av_packet_unref(packet);
    return result;
}

Status Worker::FinishInput() {
    inputEnded = true;
    if (!audio) return {};
    // The sound ends here, however much picture is left: the player's clock goes on without it.
    if (Status drained = DecodeAudio(nullptr); !drained) return drained;
    audioRead = true;
    FinishAudio();
    return {};
}

void Worker::FinishAudio() {
    if (audioFinished || !audioRead || !audioStream || !backlog.empty()) return;
    audioStream->Finish();
    audioFinished = true;
}

Status Worker::DecodeVideo() {
    // The first keyframe at or past the target: the playing decoder takes over from there.
    const AVPacket* upcoming = pendingVideo.empty() ? nullptr : pendingVideo.front();
    if (catchUp && upcoming && (upcoming->flags & AV_PKT_FLAG_KEY) && !BeforeTarget(*upcoming))
        if (Status handedBack = EndCatchUp(); !handedBack) return handedBack;
    if (!keyframeAheadTried)
        if (Status shown = ShowKeyframeAhead(); !shown) return shown;
    AVCodecContext* decoding = catchUp ? catchUp : video;
    int code = 0;
    if (!pendingVideo.empty()) {
        AVPacket* next = pendingVideo.front();
        decoding->skip_frame = BeforeTarget(*next) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        code = avcodec_send_packet(decoding, next);
        if (code != AVERROR(EAGAIN)) {
            pendingVideo.pop_front();
            av_packet_free(&next);
        }
    } else {
        code = avcodec_send_packet(decoding, nullptr);
        if (code == AVERROR_EOF) code = 0;  // already draining
    }
    if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_EOF) return SkipDamaged("pictures", code, damagedVideoInARow);
    Result<bool> received = ReceivePictures(decoding);
    if (!received) return received.TakeFailure();
    if (received.Value()) videoEnded = true;
    return {};
}

// The decoder holds a picture back until it has decoded as many after it as the clip may show
// out of order (two more for a usual H.264 song, 10-12 ms each at 1080p on one thread). Where
// decoding starts at a keyframe that is the first picture to show (a song's start, a seek onto a
// keyframe), that keyframe is decoded alone and drained, which lets its picture out at once; the
// decoder then starts afresh from the same keyframe.
Status Worker::ShowKeyframeAhead() {
    keyframeAheadTried = true;
    AVPacket* key = pendingVideo.empty() ? nullptr : pendingVideo.front();
    if (catchUp || !key || !(key->flags & AV_PKT_FLAG_KEY) || key->pts == AV_NOPTS_VALUE || untimed || BeforeTarget(*key))
        return {};
    video->skip_frame = AVDISCARD_DEFAULT;
    const std::size_t before = picturesDecoded;
    Result<bool> received = avcodec_send_packet(video, key) == 0 && avcodec_send_packet(video, nullptr) == 0
                                ? ReceivePictures(video)
                                : Result<bool>(false);
    avcodec_flush_buffers(video);
    if (!received) return received.TakeFailure();
    if (picturesDecoded > before) shownAhead = lastPicture;
    return {};
}

Result<bool> Worker::ReceivePictures(AVCodecContext* decoding) {
    int code = 0;
    while ((code = avcodec_receive_frame(decoding, frame)) == 0) {
        damagedVideoInARow = 0;
        if (frame->width > maxPictureSide || frame->height > maxPictureSide)
            return Fail(fmt::format("video \"{}\" grows to {}x{}; pictures larger than {}x{} are not played", clip.name,
                                    frame->width, frame->height, maxPictureSide, maxPictureSide));
        const std::int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (stamp == AV_NOPTS_VALUE) untimed = true;
        const double seconds = stamp != AV_NOPTS_VALUE ? SecondsOf(stamp, format->streams[videoIndex]->time_base) : nextUntimed;
        nextUntimed = seconds + info.frameDuration;
        lastPicture = std::max(lastPicture, seconds);
        mailbox->picturesDecoded.store(++picturesDecoded, std::memory_order_relaxed);
        if (seconds + info.frameDuration / 2 < seekTarget || (shownAhead && seconds <= *shownAhead + 1e-6)) {
            av_frame_unref(frame);
            continue;
        }
        const int width = frame->width, height = frame->height;
        AVFrame* kept = Kept(*frame);
        if (!kept) return Fail("out of memory decoding a video");
        QueueFrame(kept, seconds, width, height);
    }
    if (code == AVERROR_EOF) return true;
    if (code != AVERROR(EAGAIN))
        if (Status skipped = SkipDamaged("pictures", code, damagedVideoInARow); !skipped) return skipped.TakeFailure();
    return false;
}

Status Worker::EndCatchUp() {
    // Every picture before the keyframe comes out of the catching-up decoder; the playing one
    // starts afresh from the keyframe, which refers to nothing before it.
    avcodec_send_packet(catchUp, nullptr);
    Result<bool> drained = ReceivePictures(catchUp);
    avcodec_free_context(&catchUp);
    avcodec_flush_buffers(video);
    if (!drained) return drained.TakeFailure();
    return {};
}

double Worker::KeyframeBefore(double seconds) const {
    AVStream& stream = *format->streams[videoIndex];
    const auto stamp = static_cast<std::int64_t>((seconds + startOffset) / av_q2d(stream.time_base));
    const int entry = av_index_search_timestamp(&stream, stamp, AVSEEK_FLAG_BACKWARD);
    if (entry < 0) return seconds;
    const AVIndexEntry* found = avformat_index_get_entry(&stream, entry);
    return found ? SecondsOf(found->timestamp, stream.time_base) : seconds;
}

bool Worker::BeforeTarget(const AVPacket& compressed) const {
    // Pictures without timestamps are counted, so none of them may be skipped.
    if (untimed || compressed.pts == AV_NOPTS_VALUE) return false;
    return SecondsOf(compressed.pts, format->streams[videoIndex]->time_base) + info.frameDuration / 2 < seekTarget;
}

Status Worker::DecodeAudio(const AVPacket* compressed) {
    int code = avcodec_send_packet(audio, compressed);
    if (code < 0 && code != AVERROR_EOF) return SkipDamaged("sound", code, damagedAudioInARow);
    while ((code = avcodec_receive_frame(audio, frame)) == 0) {
        damagedAudioInARow = 0;
        Status done = ConvertAudio(*frame);
        av_frame_unref(frame);
        if (!done) return done;
    }
    if (code == AVERROR_EOF || code == AVERROR(EAGAIN)) return {};
    return SkipDamaged("sound", code, damagedAudioInARow);
}

Status Worker::ConvertAudio(const AVFrame& decoded) {
    // An upper bound that includes samples the resampler still holds; made below is the true
    // count.
    const int room = swr_get_out_samples(resampler, decoded.nb_samples);
    if (room <= 0) return {};
    converted.resize(static_cast<std::size_t>(room) * AudioClip::channels);
    auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
    const int made = swr_convert(resampler, &out, room, const_cast<const std::uint8_t**>(decoded.extended_data), decoded.nb_samples);
    if (made < 0) return Fail(fmt::format("cannot convert the sound of \"{}\"", clip.name));
    std::size_t skip = 0;
    double start = seekTarget;
    if (decoded.pts != AV_NOPTS_VALUE) {
        start = SecondsOf(decoded.pts, format->streams[audioIndex]->time_base);
        // Cuts the part before the target, so sound begins exactly there. A frame starting at 1.99
        // s with a target of 2 s loses its first 480 frames at 48 kHz.
        if (start < seekTarget) skip = static_cast<std::size_t>((seekTarget - start) * AudioClip::sampleRate);
    }
    const auto frames = static_cast<std::size_t>(made);
    if (skip >= frames) return {};
    // The first sound of a fresh stream sets where its clock begins, and this has to happen before
    // the write below. A track whose sound starts at 0.5 s makes PlayedSeconds begin at 0.5.
    if (audioStream->WrittenFrames() == 0 && backlog.empty()) audioStream->SetStartSeconds(std::max(start, seekTarget));
    backlog.insert(backlog.end(), converted.begin() + static_cast<std::ptrdiff_t>(skip * AudioClip::channels),
                   converted.begin() + static_cast<std::ptrdiff_t>(frames * AudioClip::channels));
    WriteBacklog();
    return {};
}

void Worker::WriteBacklog() {
    const std::size_t total = backlog.size() / AudioClip::channels;
    backlogAt += audioStream->Write(backlog.data() + backlogAt * AudioClip::channels, total - backlogAt);
    if (backlogAt == total) {
        backlog.clear();
        backlogAt = 0;
        FinishAudio();
    }
}

Result<bool> Worker::CheckEnd() {
    if (!inputEnded || !videoEnded || endReported) return false;
    if (audioStream && audio && !audioFinished) return false;
    if (picturesDecoded == 0 && (info.length <= 0 || seekTarget < info.length - truncationTolerance))
        return Fail(fmt::format("video \"{}\" has no picture that can be decoded", clip.name));
    if (info.length > 0 && seekTarget < info.length - truncationTolerance &&
        lastPicture + info.frameDuration < info.length - truncationTolerance)
        return Fail(fmt::format("video \"{}\" stops at {:.2f} s of its {:.2f} s; it is truncated or damaged", clip.name,
                                std::max(lastPicture, 0.0), info.length));
    endReported = true;
    std::lock_guard lock(mailbox->mutex);
    mailbox->ended = true;
    return true;
}

void Worker::ApplySeek(double seconds, std::shared_ptr<AudioStream> stream) {
    seekTarget = std::clamp(seconds, 0.0, std::max(info.length, 0.0));
    if (stream) audioStream = std::move(stream);
    if (audioStream) audioStream->SetStartSeconds(seekTarget);
    const auto stamp = static_cast<std::int64_t>((seekTarget + startOffset) * AV_TIME_BASE);
    // Pictures without timestamps are counted from the start: such a clip is read again from its
    // first byte, and what lies before the target is dropped as it comes.
    bool fromStart = untimed || avformat_seek_file(format, -1, INT64_MIN, stamp, stamp, 0) < 0;
    if (fromStart && av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) < 0) fromStart = false;
    avcodec_flush_buffers(video);
    avcodec_free_context(&catchUp);
    if (!fromStart && VideoDecoder::CatchUpThreads() > playingThreads &&
        KeyframeBefore(seekTarget) < seekTarget - catchUpFrom)
        catchUp = NewPictureDecoder(VideoDecoder::CatchUpThreads());  // without it, the playing decoder catches up
    if (audio) {
        avcodec_flush_buffers(audio);
        swr_init(resampler);
    }
    for (AVPacket* p : pendingVideo) av_packet_free(&p);
    pendingVideo.clear();
    backlog.clear();
    backlogAt = 0;
    lastPicture = -1;
    keyframeAheadTried = false;
    shownAhead.reset();
    nextUntimed = fromStart ? 0 : seekTarget;
    picturesDecoded = 0;
    mailbox->picturesDecoded.store(0, std::memory_order_relaxed);
    damagedVideoInARow = damagedAudioInARow = 0;
    inputEnded = videoEnded = audioRead = audioFinished = endReported = false;
}
}  // namespace

int VideoDecoder::DecodingThreads(int width, int height, double framesPerSecond) {
    // Each frame thread keeps a pool of pictures of its own (several at 3 MB each at 1080p) and
    // delays the first picture, while one thread decodes a 1080p30 stream in about a sixth of real
    // time: a thread for each 1080p30 stream's pixels a second, at most four or the cores.
    constexpr double fullHd = 1920.0 * 1080.0 * 30.0;
    const double load = static_cast<double>(width) * height * std::max(framesPerSecond, 1.0) / fullHd;
    const auto wanted = static_cast<unsigned>(std::ceil(load));
    return static_cast<int>(std::clamp(wanted, 1u, std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
}

int VideoDecoder::CatchUpThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)); }

VideoDecoder::VideoDecoder(VideoClip clip, std::shared_ptr<AudioStream> audio) : mailbox(std::make_shared<Mailbox>()) {
    // FFmpeg's own lines would only repeat, less clearly, what the error event says.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    // The Worker is built and destroyed inside the thread, so all its FFmpeg handles live and die
    // there. Opening happens there too: the constructor does not wait for it, and a clip that
    // cannot be opened shows up in TakeError.
    thread = std::thread([box = mailbox, clip = std::move(clip), audio = std::move(audio)]() mutable {
        Worker worker(std::move(clip), std::move(box), std::move(audio));
        worker.Run();
    });
}

VideoDecoder::~VideoDecoder() {
    {
        // Setting the flag under the lock keeps the worker from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(mailbox->mutex);
        mailbox->stopping = true;
        // Breaks off a read in progress, so the join below need not wait for FFmpeg to finish a
        // long one.
        mailbox->stop.store(true);
    }
    mailbox->wake.notify_all();
    thread.join();
}

std::optional<VideoInfo> VideoDecoder::TakePrepared() {
    std::lock_guard lock(mailbox->mutex);
    return std::exchange(mailbox->prepared, std::nullopt);
}

std::vector<std::string> VideoDecoder::TakeNotes() {
    std::lock_guard lock(mailbox->mutex);
    return std::exchange(mailbox->notes, {});
}

std::optional<std::string> VideoDecoder::TakeError() {
    std::lock_guard lock(mailbox->mutex);
    return std::exchange(mailbox->error, std::nullopt);
}

// The picture stays queued until PopFrame. The worker only appends, so a pop after a peek removes
// that same picture unless Seek emptied the queue in between. The returned pointer keeps it alive
// either way.
std::shared_ptr<VideoFrame> VideoDecoder::PeekFrame() {
    std::lock_guard lock(mailbox->mutex);
    return mailbox->frames.empty() ? nullptr : mailbox->frames.front();
}

void VideoDecoder::PopFrame() {
    std::lock_guard lock(mailbox->mutex);
    if (!mailbox->frames.empty()) mailbox->frames.pop_front();
}

std::size_t VideoDecoder::QueuedFrames() {
    std::lock_guard lock(mailbox->mutex);
    return mailbox->frames.size();
}

std::size_t VideoDecoder::PicturesDecoded() const { return mailbox->picturesDecoded.load(std::memory_order_relaxed); }

bool VideoDecoder::ReadToEnd() {
    std::lock_guard lock(mailbox->mutex);
    return mailbox->ended;
}

// Differs from ReadToEnd in that the pictures still queued must have been taken as well.
bool VideoDecoder::Finished() {
    std::lock_guard lock(mailbox->mutex);
    return mailbox->ended && mailbox->frames.empty();
}

void VideoDecoder::SetPictureSize(int width, int height) {
    mailbox->pictureSize.store(PackedSize(width, height), std::memory_order_relaxed);
}

void VideoDecoder::SetPictureBox(int width, int height) {
    mailbox->pictureBox.store(PackedSize(width, height), std::memory_order_relaxed);
}

void VideoDecoder::WakeOnNextPicture() {
    std::lock_guard lock(mailbox->mutex);  // a picture is queued under it: none comes unseen
    if (!mailbox->frames.empty())
        FrameWake::Wake();
    else
        mailbox->wakeOnPicture = true;
}

// Only leaves the request and returns; the worker carries it out before its next step. The queued
// pictures go at once, so PeekFrame gives null until one from the new place is decoded.
void VideoDecoder::Seek(double seconds, std::shared_ptr<AudioStream> audio) {
    {
        std::lock_guard lock(mailbox->mutex);
        mailbox->frames.clear();
        mailbox->ended = false;
        mailbox->seekTo = seconds;
        mailbox->seekAudio = std::move(audio);
    }
    mailbox->wake.notify_all();
}
