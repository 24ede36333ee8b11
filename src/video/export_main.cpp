// brummelikasto-export: the program that writes a match into a video file
// through FFmpeg's libraries (libavcodec encodes, libavformat writes the
// container). It is its own program
// so that only a video export loads those libraries: the game starts it for
// --export-video and feeds it the frames and the mix through a pipe.
//
//   brummelikasto-export OUT.mp4|OUT.webm FPS BLOCKS SOUND_RATE
//
// BLOCKS k makes each of the 320 x 200 pixels a block of 5k x 6k (1600 x 1200
// at 1: the 4:3 picture, every row as high as every other); SOUND_RATE 0
// makes a video without sound. On standard output one line: "ready WIDTH
// HEIGHT PICTURE SOUND" once the file is started, then "done" once it is in
// place, or "error: REASON" at either point. On standard input, records:
//   'P', 256 colours (0xAARRGGBB, little-endian), 64000 pixels: a frame;
//   'S', a count (32 bits, little-endian), that many 16-bit samples (mono);
//   'E': the end, the file is finished and put in place.
// Input that ends otherwise leaves no file.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// One stream of the file and its encoder.
struct Stream {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    int64_t next = 0;  // the next frame's time stamp, in the codec's time base
};

struct Video {
    std::string path, partPath;
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    Stream picture, sound;
    int blockX = 5, blockY = 6;
    // For each pair of columns of the video, the two pixels of the picture
    // under it: its colour is their mean.
    std::vector<uint16_t> leftOf, rightOf;
    std::vector<int16_t> waiting;  // samples short of a whole sound frame
    std::string pictureName, soundName;
};

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

void freeStream(Stream& s) {
    av_frame_free(&s.frame);
    avcodec_free_context(&s.codec);
}

void freeVideo(Video& v) {
    freeStream(v.picture);
    freeStream(v.sound);
    av_packet_free(&v.packet);
    if (v.format) {
        if (v.format->pb) avio_closep(&v.format->pb);
        avformat_free_context(v.format);
        v.format = nullptr;
    }
}

// Hands a frame (nullptr: the end) to the stream's encoder and writes every
// packet it gives.
bool sendFrame(Video& v, Stream& s, const AVFrame* frame, std::string& error) {
    int r = avcodec_send_frame(s.codec, frame);
    if (r < 0) return fail(error, "cannot encode a frame: " + ffmpegError(r));
    for (;;) {
        r = avcodec_receive_packet(s.codec, v.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return fail(error, "cannot encode a frame: " + ffmpegError(r));
        av_packet_rescale_ts(v.packet, s.codec->time_base, s.stream->time_base);
        v.packet->stream_index = s.stream->index;
        r = av_interleaved_write_frame(v.format, v.packet);
        if (r < 0) return fail(error, "cannot write the video: " + ffmpegError(r));
    }
}

// The first encoder of the names that the container takes.
const AVCodec* findEncoder(const AVOutputFormat* format, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (const AVCodec* c = avcodec_find_encoder_by_name(name))
            if (avformat_query_codec(format, c->id, FF_COMPLIANCE_NORMAL) == 1) return c;
    return nullptr;
}

bool addStream(Video& v, Stream& s, std::string& error) {
    s.stream = avformat_new_stream(v.format, nullptr);
    if (!s.stream || avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0)
        return fail(error, "cannot add a stream to the video");
    s.stream->time_base = s.codec->time_base;
    s.frame = av_frame_alloc();
    if (!s.frame) return fail(error, "out of memory");
    return true;
}

bool openPicture(Video& v, int fps, std::string& error) {
    // H.264 where the container takes it (.mp4, .mkv), VP9 otherwise (.webm).
    const AVCodec* codec = findEncoder(v.format->oformat, {"libx264", "libvpx-vp9"});
    if (!codec) return fail(error, "no encoder for this kind of file (H.264 or VP9)");
    v.pictureName = codec->id == AV_CODEC_ID_H264 ? "H.264" : "VP9";
    AVCodecContext* c = v.picture.codec = avcodec_alloc_context3(codec);
    if (!c) return fail(error, "out of memory");
    c->width = 320 * v.blockX;
    c->height = 200 * v.blockY;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    // 4:2:0, which every player plays; with blocks of whole pixels the
    // colours' half resolution blurs only a column at some edges.
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 2 * fps;  // a key frame every two seconds, for seeking
    c->thread_count = 0;    // as many as the machine has
    // The colours as writePicture converts them.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    if (v.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (codec->id == AV_CODEC_ID_H264) {
        // Pixel art: flat areas of few colours with hard edges. Animation
        // tuning, a high quality, and the deblocking filter kept from
        // smoothing the edges of the blocks.
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "animation", 0);
        av_dict_set(&options, "crf", "16", 0);
        av_dict_set(&options, "x264-params", "deblock=-2,-2", 0);
    } else {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", "24", 0);
        c->bit_rate = 0;
    }
    const int r = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (r < 0) return fail(error, std::string("cannot start the ") + codec->name + " encoder: " + ffmpegError(r));
    if (!addStream(v, v.picture, error)) return false;
    v.picture.stream->avg_frame_rate = c->framerate;
    AVFrame* f = v.picture.frame;
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    if (av_frame_get_buffer(f, 0) < 0) return fail(error, "out of memory");
    for (int x = 0; x < c->width; x += 2) {
        v.leftOf.push_back(static_cast<uint16_t>(x / v.blockX));
        v.rightOf.push_back(static_cast<uint16_t>((x + 1) / v.blockX));
    }
    return true;
}

bool openSound(Video& v, int rate, std::string& error) {
    // AAC in MP4, Opus in WebM.
    const AVCodec* codec = findEncoder(v.format->oformat, {"aac", "libopus"});
    if (!codec) return fail(error, "no sound encoder for this kind of file (AAC or Opus)");
    v.soundName = codec->id == AV_CODEC_ID_AAC ? "AAC" : "Opus";
    AVCodecContext* c = v.sound.codec = avcodec_alloc_context3(codec);
    if (!c) return fail(error, "out of memory");
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 128000;
    c->time_base = AVRational{1, rate};
    // The sample formats the encoders take: float planes (AAC), 16-bit or
    // float (Opus); mono, so planar and packed are alike.
    c->sample_fmt = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_S16) {
            c->sample_fmt = *f;
            break;
        }
    if (c->sample_fmt == AV_SAMPLE_FMT_NONE) return fail(error, "no sample format for the sound encoder");
    if (v.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = avcodec_open2(c, codec, nullptr);
    if (r < 0) return fail(error, std::string("cannot start the ") + codec->name + " encoder: " + ffmpegError(r));
    if (!addStream(v, v.sound, error)) return false;
    AVFrame* f = v.sound.frame;
    f->format = c->sample_fmt;
    f->sample_rate = rate;
    f->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
        return fail(error, "out of memory");
    return true;
}

bool openVideo(Video& v, const std::string& path, int fps, int blocks, int rate, std::string& error) {
    av_log_set_level(AV_LOG_ERROR);  // the libraries' chatter off the console
    v.path = path;
    v.partPath = path + ".part";
    v.blockX = 5 * blocks;
    v.blockY = 6 * blocks;
    if (::access(path.c_str(), F_OK) == 0) return fail(error, path + ": the file exists; it is not replaced");
    const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!format || (format->flags & AVFMT_NOFILE))
        return fail(error, path + ": not a video file name (end it in .mp4 or .webm)");
    int r = avformat_alloc_output_context2(&v.format, format, nullptr, v.partPath.c_str());
    if (r < 0 || !v.format) return fail(error, path + ": " + ffmpegError(r));
    v.packet = av_packet_alloc();
    if (!v.packet) return fail(error, "out of memory");
    std::string reason;
    if (!openPicture(v, fps, reason) || (rate > 0 && !openSound(v, rate, reason)))
        return fail(error, path + ": " + reason);
    r = avio_open(&v.format->pb, v.partPath.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return fail(error, v.partPath + ": cannot write the file: " + ffmpegError(r));
    AVDictionary* options = nullptr;
    // The index at the front, so that a page can play the file as it loads.
    av_dict_set(&options, "movflags", "+faststart", 0);
    r = avformat_write_header(v.format, &options);
    av_dict_free(&options);
    if (r < 0) return fail(error, path + ": cannot start the file: " + ffmpegError(r));
    return true;
}

// The colours in YUV as BT.601 has them in the video range (16 to 235 for
// the light, 16 to 240 for the colour), in 1/256 steps.
struct Yuv {
    int y, u, v;
};

Yuv toYuv(uint32_t argb) {
    const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return Yuv{static_cast<int>(std::lround(256 * (16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255))),
               static_cast<int>(std::lround(256 * (128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255))),
               static_cast<int>(std::lround(256 * (128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)))};
}

uint8_t byteOf(int steps) { return static_cast<uint8_t>(std::clamp((steps + 128) >> 8, 0, 255)); }

// One frame: the 320 x 200 pixels through the colours, each a block of
// whole pixels; the colour planes at half size, each sample the mean of the
// two pixels of the picture under it (the rows of a block are even in
// number, so never two rows).
bool writePicture(Video& v, const uint32_t* colours, const uint8_t* pixels, std::string& error) {
    Yuv yuv[256];
    uint8_t light[256];
    for (int i = 0; i < 256; ++i) {
        yuv[i] = toYuv(colours[i]);
        light[i] = byteOf(yuv[i].y);
    }
    AVFrame* f = v.picture.frame;
    if (av_frame_make_writable(f) < 0) return fail(error, "out of memory");
    const int w = f->width;
    for (int y = 0; y < 200; ++y) {
        const uint8_t* source = pixels + y * 320;
        uint8_t* row = f->data[0] + std::ptrdiff_t(y) * v.blockY * f->linesize[0];
        for (int x = 0; x < 320; ++x) std::memset(row + x * v.blockX, light[source[x]], std::size_t(v.blockX));
        for (int k = 1; k < v.blockY; ++k) std::memcpy(row + std::ptrdiff_t(k) * f->linesize[0], row, std::size_t(w));
        uint8_t* u = f->data[1] + std::ptrdiff_t(y) * (v.blockY / 2) * f->linesize[1];
        uint8_t* vv = f->data[2] + std::ptrdiff_t(y) * (v.blockY / 2) * f->linesize[2];
        for (std::size_t i = 0; i < v.leftOf.size(); ++i) {
            const Yuv& a = yuv[source[v.leftOf[i]]];
            const Yuv& b = yuv[source[v.rightOf[i]]];
            u[i] = byteOf((a.u + b.u) / 2);
            vv[i] = byteOf((a.v + b.v) / 2);
        }
        for (int k = 1; k < v.blockY / 2; ++k) {
            std::memcpy(u + std::ptrdiff_t(k) * f->linesize[1], u, v.leftOf.size());
            std::memcpy(vv + std::ptrdiff_t(k) * f->linesize[2], vv, v.leftOf.size());
        }
    }
    f->pts = v.picture.next++;
    return sendFrame(v, v.picture, f, error);
}

// Encodes whole sound frames of what waits; at the end the last, shorter one.
bool encodeSound(Video& v, bool last, std::string& error) {
    Stream& s = v.sound;
    if (!s.codec) return true;
    const std::size_t size = static_cast<std::size_t>(s.frame->nb_samples);
    std::size_t at = 0;
    while (v.waiting.size() - at >= size || (last && at < v.waiting.size())) {
        const std::size_t n = std::min(size, v.waiting.size() - at);
        if (av_frame_make_writable(s.frame) < 0) return fail(error, "out of memory");
        const bool variable = s.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
        const std::size_t filled = variable || !last ? n : size;  // a fixed size is padded with silence
        s.frame->nb_samples = static_cast<int>(filled);
        for (std::size_t i = 0; i < filled; ++i) {
            const int16_t x = i < n ? v.waiting[at + i] : 0;
            if (s.codec->sample_fmt == AV_SAMPLE_FMT_S16)
                reinterpret_cast<int16_t*>(s.frame->data[0])[i] = x;
            else
                reinterpret_cast<float*>(s.frame->data[0])[i] = static_cast<float>(x) / 32768.0f;
        }
        s.frame->pts = s.next;
        s.next += static_cast<int64_t>(filled);
        at += n;
        if (!sendFrame(v, s, s.frame, error)) return false;
        s.frame->nb_samples = static_cast<int>(size);
    }
    v.waiting.erase(v.waiting.begin(), v.waiting.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool finishVideo(Video& v, std::string& error) {
    std::string reason;
    bool done = sendFrame(v, v.picture, nullptr, reason) && encodeSound(v, true, reason) &&
                (!v.sound.codec || sendFrame(v, v.sound, nullptr, reason));
    int r = 0;
    if (done && (r = av_write_trailer(v.format)) < 0) {
        done = false;
        reason = "cannot finish the file: " + ffmpegError(r);
    }
    if (done && (r = avio_closep(&v.format->pb)) < 0) {
        done = false;
        reason = "cannot write the file: " + ffmpegError(r);
    }
    // Linked, not renamed: a file made meanwhile under the name stays.
    if (done && ::link(v.partPath.c_str(), v.path.c_str()) != 0) {
        done = false;
        reason = std::string("cannot put the file in place: ") + std::strerror(errno);
    }
    if (!done) return fail(error, v.path + ": " + reason);
    return true;
}

bool readAll(void* to, std::size_t n) { return std::fread(to, 1, n, stdin) == n; }

uint32_t little32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Reads the records to the end; false with a reason when the input is cut
// off or makes no sense, or the file cannot be written.
bool follow(Video& v, std::string& error) {
    std::vector<uint8_t> record(1024 + 64000);
    uint32_t colours[256];
    std::vector<int16_t> samples;
    for (;;) {
        int tag = std::getc(stdin);
        if (tag == 'E') return finishVideo(v, error);
        if (tag == 'P') {
            if (!readAll(record.data(), record.size())) break;
            for (int i = 0; i < 256; ++i) colours[i] = little32(&record[std::size_t(i) * 4]);
            if (!writePicture(v, colours, record.data() + 1024, error)) return false;
        } else if (tag == 'S') {
            uint8_t count[4];
            if (!readAll(count, 4)) break;
            const uint32_t n = little32(count);
            if (n > 1u << 20) return fail(error, "a block of sound too long");
            std::vector<uint8_t> bytes(std::size_t(n) * 2);
            if (!readAll(bytes.data(), bytes.size())) break;
            if (!v.sound.codec) continue;
            for (uint32_t i = 0; i < n; ++i)
                v.waiting.push_back(static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
            if (!encodeSound(v, false, error)) return false;
        } else {
            break;
        }
    }
    return fail(error, "the game stopped before the match ended");
}

int number(const char* text, int low, int high) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end && *end == 0 && n >= low && n <= high ? static_cast<int>(n) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || number(argv[2], 1, 1000) < 0 || number(argv[3], 1, 4) < 0 || number(argv[4], 0, 192000) < 0) {
        std::fputs("Usage: brummelikasto-export OUT.mp4|OUT.webm FPS BLOCKS SOUND_RATE\n"
                   "Started by brummelikasto --export-video, which feeds it the match.\n",
                   stderr);
        return 2;
    }
    Video v;
    std::string error;
    if (!openVideo(v, argv[1], number(argv[2], 1, 1000), number(argv[3], 1, 4), number(argv[4], 0, 192000), error)) {
        freeVideo(v);
        ::unlink(v.partPath.c_str());
        say("error: " + error);
        return 1;
    }
    say("ready " + std::to_string(v.picture.codec->width) + " " + std::to_string(v.picture.codec->height) + " " +
        v.pictureName + " " + (v.soundName.empty() ? "-" : v.soundName));
    const bool done = follow(v, error);
    freeVideo(v);
    ::unlink(v.partPath.c_str());
    say(done ? "done" : "error: " + error);
    return done ? 0 : 1;
}
