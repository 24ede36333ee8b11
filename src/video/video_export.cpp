// The video export through FFmpeg's libraries: libavcodec encodes (H.264 by
// libx264, or VP9 by libvpx), libavformat writes the container, libswscale
// scales and converts the picture to the encoder's YUV.
#include "video/video_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// One stream of the file and its encoder. The picture is one; sound would
// be another, fed with its own frames through the same sendFrame.
struct VideoStream {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
};

struct VideoEncoder {
    AVFormatContext* format = nullptr;
    VideoStream picture;
    AVFrame* frame = nullptr;     // the encoder's YUV picture
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int sharpX = 1, sharpY = 1;   // whole multiples of the 320 x 200 picture
    std::vector<uint32_t> sharp;  // the picture at those multiples
};

namespace {

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

void freeEncoder(VideoEncoder*& e) {
    if (!e) return;
    sws_freeContext(e->scaler);
    av_frame_free(&e->frame);
    av_packet_free(&e->packet);
    avcodec_free_context(&e->picture.codec);
    if (e->format) {
        if (e->format->pb) avio_closep(&e->format->pb);
        avformat_free_context(e->format);
    }
    delete e;
    e = nullptr;
}

// Hands a frame (nullptr: the end) to the stream's encoder and writes every
// packet it gives.
bool sendFrame(VideoEncoder& e, VideoStream& s, const AVFrame* frame, std::string& error) {
    int r = avcodec_send_frame(s.codec, frame);
    if (r < 0) return fail(error, "cannot encode a frame: " + ffmpegError(r));
    for (;;) {
        r = avcodec_receive_packet(s.codec, e.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return fail(error, "cannot encode a frame: " + ffmpegError(r));
        av_packet_rescale_ts(e.packet, s.codec->time_base, s.stream->time_base);
        e.packet->stream_index = s.stream->index;
        r = av_interleaved_write_frame(e.format, e.packet);
        if (r < 0) return fail(error, "cannot write the video: " + ffmpegError(r));
    }
}

// H.264 where the container takes it and the encoder is there, VP9 otherwise.
const AVCodec* chooseEncoder(const AVOutputFormat* format, std::string& name) {
    const AVCodec* h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (h264 && avformat_query_codec(format, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) == 1) {
        name = "H.264";
        return h264;
    }
    const AVCodec* vp9 = avcodec_find_encoder(AV_CODEC_ID_VP9);
    if (vp9 && avformat_query_codec(format, AV_CODEC_ID_VP9, FF_COMPLIANCE_NORMAL) == 1) {
        name = "VP9";
        return vp9;
    }
    return nullptr;
}

bool openPicture(VideoExport& v, const AVCodec* codec, std::string& error) {
    VideoEncoder& e = *v.encoder;
    AVCodecContext* c = e.picture.codec = avcodec_alloc_context3(codec);
    if (!c) return fail(error, "out of memory");
    c->width = v.width;
    c->height = v.height;
    c->time_base = AVRational{1, v.fps};
    c->framerate = AVRational{v.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 2 * v.fps;  // a key frame every two seconds, for seeking
    c->thread_count = 0;      // as many as the machine has
    // The colours as libswscale converts them by default.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (codec->id == AV_CODEC_ID_H264) {
        // Few colours in flat areas: high quality at a small size, quickly.
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "animation", 0);
        av_dict_set(&options, "crf", "18", 0);
    } else {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", "30", 0);
        c->bit_rate = 0;
    }
    const int r = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (r < 0) return fail(error, std::string("cannot start the ") + codec->name + " encoder: " + ffmpegError(r));
    AVStream* s = e.picture.stream = avformat_new_stream(e.format, nullptr);
    if (!s || avcodec_parameters_from_context(s->codecpar, c) < 0) return fail(error, "cannot add the picture to the video");
    s->time_base = c->time_base;
    s->avg_frame_rate = c->framerate;

    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet) return fail(error, "out of memory");
    e.frame->format = c->pix_fmt;
    e.frame->width = c->width;
    e.frame->height = c->height;
    if (av_frame_get_buffer(e.frame, 0) < 0) return fail(error, "out of memory");

    // Nearest pixels up to whole multiples at least the size, then smoothly
    // down to it: the window's way.
    e.sharpX = (v.width + 319) / 320;
    e.sharpY = (v.height + 199) / 200;
    e.sharp.resize(std::size_t(320 * e.sharpX) * std::size_t(200 * e.sharpY));
    const bool exact = 320 * e.sharpX == v.width && 200 * e.sharpY == v.height;
    e.scaler = sws_getContext(320 * e.sharpX, 200 * e.sharpY, AV_PIX_FMT_BGRA, v.width, v.height, AV_PIX_FMT_YUV420P,
                              exact ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!e.scaler) return fail(error, "cannot scale the picture");
    return true;
}

}  // namespace

bool videoExportBuilt() { return true; }

bool videoExportOpen(VideoExport& v, const std::string& path, int scale, int fps, std::string& error) {
    videoExportAbandon(v);
    v = VideoExport{};
    av_log_set_level(AV_LOG_ERROR);  // the libraries' chatter off the console
    v.path = path;
    v.partPath = path + ".part";
    v.width = 320 * scale;
    v.height = 240 * scale;
    v.fps = fps > 0 ? fps : 60;
    if (::access(path.c_str(), F_OK) == 0) return fail(error, path + ": the file exists; it is not replaced");
    const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!format || (format->flags & AVFMT_NOFILE))
        return fail(error, path + ": not a video file name (end it in .mp4 or .webm)");
    const AVCodec* codec = chooseEncoder(format, v.codec);
    if (!codec) return fail(error, path + ": no encoder for this kind of file (H.264 or VP9)");

    v.encoder = new VideoEncoder;
    VideoEncoder& e = *v.encoder;
    int r = avformat_alloc_output_context2(&e.format, format, nullptr, v.partPath.c_str());
    if (r < 0 || !e.format) {
        videoExportAbandon(v);
        return fail(error, path + ": " + ffmpegError(r));
    }
    std::string reason;
    if (!openPicture(v, codec, reason)) {
        videoExportAbandon(v);
        return fail(error, path + ": " + reason);
    }
    r = avio_open(&e.format->pb, v.partPath.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        videoExportAbandon(v);
        return fail(error, v.partPath + ": cannot write the file: " + ffmpegError(r));
    }
    AVDictionary* options = nullptr;
    // The index at the front, so that a page can play the file as it loads.
    av_dict_set(&options, "movflags", "+faststart", 0);
    r = avformat_write_header(e.format, &options);
    av_dict_free(&options);
    if (r < 0) {
        videoExportAbandon(v);
        return fail(error, path + ": cannot start the file: " + ffmpegError(r));
    }
    return true;
}

bool videoExportFrame(VideoExport& v, const uint32_t* argb, std::string& error) {
    if (!v.encoder) return fail(error, "no video is being written");
    VideoEncoder& e = *v.encoder;
    const int w = 320 * e.sharpX;
    for (int y = 0; y < 200; ++y) {
        uint32_t* row = e.sharp.data() + std::size_t(y) * e.sharpY * w;
        for (int x = 0; x < 320; ++x)
            for (int k = 0; k < e.sharpX; ++k) row[x * e.sharpX + k] = argb[y * 320 + x];
        for (int k = 1; k < e.sharpY; ++k) std::copy(row, row + w, row + std::size_t(k) * w);
    }
    if (av_frame_make_writable(e.frame) < 0) return fail(error, "out of memory");
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(e.sharp.data())};
    const int strides[1] = {w * 4};
    sws_scale(e.scaler, planes, strides, 0, 200 * e.sharpY, e.frame->data, e.frame->linesize);
    e.frame->pts = static_cast<int64_t>(v.frames);
    if (!sendFrame(e, e.picture, e.frame, error)) return false;
    ++v.frames;
    return true;
}

bool videoExportFinish(VideoExport& v, std::string& error) {
    if (!v.encoder) return fail(error, "no video is being written");
    VideoEncoder& e = *v.encoder;
    std::string reason;
    bool done = sendFrame(e, e.picture, nullptr, reason);
    int r = 0;
    if (done && (r = av_write_trailer(e.format)) < 0) {
        done = false;
        reason = "cannot finish the file: " + ffmpegError(r);
    }
    if (done && (r = avio_closep(&e.format->pb)) < 0) {
        done = false;
        reason = "cannot write the file: " + ffmpegError(r);
    }
    // Linked, not renamed: a file made meanwhile under the name stays.
    if (done && ::link(v.partPath.c_str(), v.path.c_str()) != 0) {
        done = false;
        reason = std::string("cannot put the file in place: ") + std::strerror(errno);
    }
    if (!done) {
        videoExportAbandon(v);
        return fail(error, v.path + ": " + reason);
    }
    freeEncoder(v.encoder);
    ::unlink(v.partPath.c_str());
    return true;
}

void videoExportAbandon(VideoExport& v) {
    if (!v.encoder) return;
    freeEncoder(v.encoder);
    ::unlink(v.partPath.c_str());
}
