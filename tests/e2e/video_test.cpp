// A recorded match exported as a video: the file has the match's frames at
// its pace in blocks of whole pixels, and its sound; a frame decoded from it
// shows what the headless screenshot of the same frame shows, up to the
// codec's small differences (PSNR), and its decoded sound is the headless
// mix of the same playback from the picture's first frame on, final whistle
// and all.
#include <gtest/gtest.h>


#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "fourier.h"
#include "match/replay.h"
#include "platform/headless.h"

namespace {

using e2e::Script;
using e2e::readLines;

#ifndef FFPROBE_PROGRAM
#define FFPROBE_PROGRAM ""
#define FFMPEG_PROGRAM ""
#endif
#ifndef EXPORT_PROGRAM
#define EXPORT_PROGRAM ""
#endif

// The export program is built where FFmpeg's libraries are found.
bool exportBuilt() { return std::string(EXPORT_PROGRAM) != "" && std::filesystem::exists(EXPORT_PROGRAM); }

constexpr int videoWidth = 1600, videoHeight = 1200;  // blocks of 5 x 6
constexpr int soundRate = 48000;

// The output of a command run through the shell (the paths are the tests' own).
std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Each stream's "key=value" fields from ffprobe, by codec_type.
std::map<std::string, std::map<std::string, std::string>> probe(const std::string& file) {
    std::map<std::string, std::map<std::string, std::string>> streams;
    std::istringstream in(commandOutput(std::string(FFPROBE_PROGRAM) +
                                        " -v error -count_frames -show_entries "
                                        "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,"
                                        "sample_rate,channels,duration:format=duration -of compact=nk=0 '" +
                                        file + "'"));
    for (std::string line; std::getline(in, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string kind, part;
        std::getline(parts, kind, '|');
        while (std::getline(parts, part, '|'))
            if (std::size_t eq = part.find('='); eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
        streams[kind == "format" ? "format" : fields["codec_type"]] = fields;
    }
    return streams;
}

// The frame log's checksum of a shot: FNV-1a over the pixels, then the
// palette's 6-bit components (the shot holds them at 8 bits).
std::string frameChecksum(const e2e::Shot& shot) {
    // The palette as the game keeps it, six bits a component.
    std::vector<uint8_t> palette;
    for (uint8_t v : shot.rgb) {
        uint8_t six = 0;
        while (six < 63 && (six * 255 + 31) / 63 != v) ++six;
        palette.push_back(six);
    }
    const uint64_t h = headlessFrameChecksum(shot.pixels.data(), palette.data());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The PSNR of a decoded frame (rgb24 at the video's size) against the shot
// with each pixel made a block of 5 x 6, as the video should show it.
double psnr(const uint8_t* frame, const e2e::Shot& shot) {
    double sum = 0;
    for (int y = 0; y < videoHeight; ++y)
        for (int x = 0; x < videoWidth; ++x) {
            const uint32_t c = shot.rgbAt(x / 5, y / 6);
            const uint8_t* v = frame + (std::size_t(y) * videoWidth + std::size_t(x)) * 3;
            for (int i = 0; i < 3; ++i) {
                const double d = double((c >> (16 - 8 * i)) & 0xFF) - v[i];
                sum += d * d;
            }
        }
    const double mse = sum / (double(videoWidth) * videoHeight * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<int16_t> samplesOf(const std::string& bytes, std::size_t from) {
    std::vector<int16_t> out;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return out;
}

// The decoded sound of the video, mono 16-bit at 48 kHz.
std::vector<int16_t> decodedSound(const std::string& video, const std::string& dir) {
    const std::string raw = dir + "/sound.raw";
    commandOutput(std::string(FFMPEG_PROGRAM) + " -v error -i '" + video +
                  "' -map 0:a:0 -f s16le -acodec pcm_s16le -ac 1 -ar 48000 -y '" + raw + "'");
    return samplesOf(e2e::readTextFile(raw), 0);
}

// The lag (samples of the mix before the video's first) at which the video's
// first two seconds of sound match the mix best, within a quarter second of
// guess, and how well (the normalized cross-correlation). The products at
// all the lags at once come from one correlation through the Fourier
// transform: each lag alone would be two seconds of samples, twenty-four
// thousand times over.
std::pair<long, double> bestLag(const std::vector<int16_t>& video, const std::vector<int16_t>& mix, long guess) {
    const std::size_t span = std::min<std::size_t>(video.size(), 2 * soundRate);
    const long first = std::max(0L, guess - soundRate / 4);
    long last = guess + soundRate / 4;
    last = std::min(last, long(mix.size()) - long(span));
    std::pair<long, double> best{0, -2};
    if (last < first) return best;
    const std::size_t lags = std::size_t(last - first) + 1, reach = span + lags - 1;
    std::size_t n = 1;
    while (n < reach) n <<= 1;
    std::vector<std::complex<double>> v(n), m(n);
    double vv = 0;
    for (std::size_t i = 0; i < span; ++i) {
        v[i] = video[i];
        vv += double(video[i]) * video[i];
    }
    for (std::size_t i = 0; i < reach; ++i) m[i] = mix[std::size_t(first) + i];
    fourier(v, false);
    fourier(m, false);
    for (std::size_t i = 0; i < n; ++i) m[i] *= std::conj(v[i]);
    fourier(m, true);
    // The mix's energy under the window, sliding along.
    double mm = 0;
    for (std::size_t i = 0; i < span; ++i) mm += double(mix[std::size_t(first) + i]) * mix[std::size_t(first) + i];
    for (std::size_t k = 0; k < lags; ++k) {
        if (k > 0) {
            const double out = mix[std::size_t(first) + k - 1], in = mix[std::size_t(first) + k - 1 + span];
            mm += in * in - out * out;
        }
        const double vm = m[k].real() / double(n);
        const double c = vv > 0 && mm > 0.5 ? vm / std::sqrt(vv * mm) : 0;
        if (c > best.second) best = {first + long(k), c};
    }
    return best;
}

// The sample of the mix (--sound-out) at the microseconds of the event log's
// first line of the kind, or -1.
long eventSample(const std::string& log, const std::string& kind) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        uint64_t us = 0;
        std::string frame, what;
        words >> us >> frame >> what;
        if (what == kind) return static_cast<long>(us * soundRate / 1000000);
    }
    return -1;
}

// A short match of two players running about, recorded into dir; its replay.
std::string recordShortMatch(const std::string& dir) {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(1700, "ENTER").press(5100, "ENTER").press(6700, "ENTER").press(9200, "ENTER");
    s.down(11000, "UP").down(11000, "W").down(12000, "LEFT").down(12500, "D").up(14000, "LEFT").up(15000, "W");
    s.down(15000, "RIGHT").down(15500, "S").up(17000, "UP").up(17000, "RIGHT").up(17000, "S").up(17000, "D");
    s.press(17500, "ESC").press(18100, "DOWN").press(18500, "ENTER").quit(21000);
    e2e::RunOptions record;
    record.extraArgs = {"--record", dir};
    e2e::GameRun recorded = e2e::runScript(s, record);
    EXPECT_EQ(recorded.exitCode, 0) << recorded.describe();
    std::string replay;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) replay = entry.path().string();
    return replay;
}

// The headless playback of a replay with its frame log, mix and event log.
e2e::GameRun playBack(const std::string& replay) {
    e2e::RunOptions watch;
    watch.script = false;
    watch.extraArgs = {"--replay", replay, "--frame-log", "frames.log", "--sound-out", "sound.wav", "--event-log",
                       "events.txt"};
    return e2e::runScript("", watch);
}

e2e::GameRun exportVideo(const std::string& replay, const std::string& video) {
    e2e::RunOptions exporting;
    exporting.script = false;
    exporting.timeoutSeconds = 300;
    exporting.extraArgs = {"--replay", replay, "--export-video", video};
    return e2e::runScript("", exporting);
}

// The video's sound against the headless mix of the same playback: the same
// sound from the sample of the first frame on (the kick-off's moment), to
// within a frame, and to the mix's end.
void expectTheMixesSound(const std::vector<int16_t>& sound, const e2e::GameRun& playback) {
    const std::vector<int16_t> mix = samplesOf(e2e::readTextFile(playback.path("sound.wav")), 44);
    const long first = eventSample(e2e::readTextFile(playback.path("events.txt")), "kickoff");
    ASSERT_GE(first, 0);
    ASSERT_GT(sound.size(), std::size_t(soundRate));
    const auto [lag, likeness] = bestLag(sound, mix, first);
    EXPECT_GT(likeness, 0.9) << "the decoded sound is the mix";
    EXPECT_LE(std::labs(lag - first), soundRate / 60) << "in step with the picture within a frame: lag " << lag
                                                << ", first frame at " << first;
    EXPECT_NEAR(double(sound.size()), double(mix.size() - std::size_t(first)), soundRate / 20.0) << "to the mix's end";
}

TEST(Video, ARecordedMatchBecomesAVideoOfItsFramesAndSound) {
    if (!exportBuilt()) GTEST_SKIP() << "built without FFmpeg's libraries";
    if (std::string(FFPROBE_PROGRAM).empty()) GTEST_SKIP() << "no ffprobe and ffmpeg (Debian package ffmpeg)";
    const std::string dir = e2e::makeTempDir("brummelikasto-video");
    const std::string replay = recordShortMatch(dir);
    ASSERT_FALSE(replay.empty());

    // The headless playback: every frame's checksum and the mix, and a shot
    // of one frame while the view follows the players up the pitch.
    Script view;
    view.shot(2000, "frame.png").quit(2100);
    e2e::RunOptions watch;
    watch.extraArgs = {"--replay", replay};
    e2e::GameRun shot = e2e::runScript(view, watch);
    ASSERT_TRUE(shot.exitedNormally) << shot.describe();
    const e2e::GameRun whole = playBack(replay);
    ASSERT_EQ(whole.exitCode, 0) << whole.describe();
    const std::vector<std::string> frames = readLines(whole.path("frames.log"));
    ASSERT_GT(frames.size(), 300u);

    const std::string video = dir + "/match.mp4";
    const e2e::GameRun exported = exportVideo(replay, video);
    ASSERT_TRUE(exported.exitedNormally) << exported.describe();
    ASSERT_EQ(exported.exitCode, 0) << exported.describe();
    EXPECT_NE(exported.out.find(video + ": " + std::to_string(frames.size()) + " frames"), std::string::npos)
        << exported.describe();
    EXPECT_NE(exported.out.find("1600 x 1200, H.264 with AAC sound"), std::string::npos) << exported.describe();
    EXPECT_FALSE(e2e::hasEscapeSequence(exported.err)) << "no progress bar off a terminal";
    EXPECT_FALSE(std::filesystem::exists(video + ".part"));

    auto streams = probe(video);
    std::map<std::string, std::string>& picture = streams["video"];
    std::map<std::string, std::string>& sound = streams["audio"];
    EXPECT_EQ(picture["codec_name"], "h264");
    EXPECT_EQ(picture["width"], std::to_string(videoWidth));
    EXPECT_EQ(picture["height"], std::to_string(videoHeight));
    EXPECT_EQ(picture["r_frame_rate"], "60/1");
    EXPECT_EQ(picture["nb_read_frames"], std::to_string(frames.size()));
    EXPECT_NEAR(std::atof(picture["duration"].c_str()), frames.size() / 60.0, 0.05) << picture["duration"];
    EXPECT_EQ(sound["codec_name"], "aac");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "1");
    // The sound lasts as long as the picture, and longer only by what still
    // sounds after the last frame.
    EXPECT_GE(std::atof(sound["duration"].c_str()), frames.size() / 60.0 - 0.05) << sound["duration"];
    EXPECT_LE(std::atof(sound["duration"].c_str()), frames.size() / 60.0 + 1.5) << sound["duration"];
    expectTheMixesSound(decodedSound(video, dir), whole);

    // The frame on the screen at the shot, found by its checksum, out of the video.
    const e2e::Shot want = shot.shot("frame.png");
    ASSERT_TRUE(want.ok);
    const std::string sum = frameChecksum(want);
    const auto at = std::find(frames.begin(), frames.end(), sum);
    ASSERT_NE(at, frames.end()) << "the shot is one of the match's frames";
    const std::size_t index = static_cast<std::size_t>(at - frames.begin());
    // The frame and the frames a third of a second before and after it (the
    // view scrolls then): the shot is the one in the middle.
    ASSERT_GE(index, 20u);
    ASSERT_LT(index + 20, frames.size());
    const std::size_t picked[3] = {index - 20, index, index + 20};
    const std::string raw = dir + "/frames.rgb";
    commandOutput(std::string(FFMPEG_PROGRAM) + " -v error -i '" + video + "' -vf 'select=eq(n\\," +
                  std::to_string(picked[0]) + ")+eq(n\\," + std::to_string(picked[1]) + ")+eq(n\\," +
                  std::to_string(picked[2]) + ")' -vsync 0 -frames:v 3 -f rawvideo -pix_fmt rgb24 -y '" + raw + "'");
    const std::string got = e2e::readTextFile(raw);
    const std::size_t frameBytes = std::size_t(videoWidth) * videoHeight * 3;
    ASSERT_EQ(got.size(), 3 * frameBytes);
    const auto* decoded = reinterpret_cast<const uint8_t*>(got.data());
    const double before = psnr(decoded, want), same = psnr(decoded + frameBytes, want),
                 after = psnr(decoded + 2 * frameBytes, want);
    EXPECT_GE(same, 35.0) << "a sharp picture";
    EXPECT_LT(before, same - 5) << "the frame before differs more";
    EXPECT_LT(after, same - 5) << "the frame after differs more";

    if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(dir);
}

// A match to the final whistle, as WebM: VP9 and Opus, and the sound goes on
// after the last frame to the end of the whistle. The match is a recorded
// one whose clock is made to run a second every frame, so that five minutes
// pass in a few seconds of the video; it then goes differently from the
// score recorded, which is no matter here.
TEST(Video, AMatchToTheFinalWhistleAsWebM) {
    if (!exportBuilt()) GTEST_SKIP() << "built without FFmpeg's libraries";
    if (std::string(FFPROBE_PROGRAM).empty()) GTEST_SKIP() << "no ffprobe and ffmpeg (Debian package ffmpeg)";
    const std::string dir = e2e::makeTempDir("brummelikasto-video");
    const std::string recorded = recordShortMatch(dir);
    ASSERT_FALSE(recorded.empty());
    Replay r;
    std::string error;
    ASSERT_TRUE(readReplayFile(recorded, r, error)) << error;
    std::vector<uint16_t> fast;
    for (std::size_t i = 0; i < 400; ++i)
        fast.push_back(replayFrame(replayFrameKeys(r.frames[i % r.frames.size()]),
                                   static_cast<uint16_t>((r.lastSecond + i + 1) % 60)));
    r.frames = fast;
    const std::string replay = dir + "/fast.bkr";
    const std::vector<uint8_t> bytes = encodeReplay(r);
    ASSERT_TRUE(e2e::writeTextFile(replay, std::string(bytes.begin(), bytes.end())));

    const e2e::GameRun whole = playBack(replay);
    ASSERT_TRUE(whole.exitedNormally) << whole.describe();
    const std::vector<std::string> frames = readLines(whole.path("frames.log"));
    const std::string events = e2e::readTextFile(whole.path("events.txt"));
    const long first = eventSample(events, "kickoff"), end = eventSample(events, "timeup");
    ASSERT_GT(end, first) << "the time runs out";

    const std::string video = dir + "/match.webm";
    const e2e::GameRun exported = exportVideo(replay, video);
    ASSERT_TRUE(exported.exitedNormally) << exported.describe();
    EXPECT_NE(exported.out.find(video + ": " + std::to_string(frames.size()) + " frames"), std::string::npos)
        << exported.describe();
    EXPECT_NE(exported.out.find("VP9 with Opus sound"), std::string::npos) << exported.describe();
    auto streams = probe(video);
    EXPECT_EQ(streams["video"]["codec_name"], "vp9");
    EXPECT_EQ(streams["video"]["nb_read_frames"], std::to_string(frames.size()));
    EXPECT_EQ(streams["audio"]["codec_name"], "opus");
    // The file lasts to the end of the final whistle (1.2 s after its frame).
    const double whistleEnds = double(end - first) / soundRate + 1.2;
    EXPECT_GT(std::atof(streams["format"]["duration"].c_str()), whistleEnds - 0.05) << streams["format"]["duration"];
    const std::vector<int16_t> sound = decodedSound(video, dir);
    expectTheMixesSound(sound, whole);
    // The whistle's last long blast is there, at its place.
    const std::size_t blast = std::size_t(end - first) + std::size_t(soundRate) * 11 / 10;
    ASSERT_GT(sound.size(), blast + soundRate / 20);
    int loudest = 0;
    for (std::size_t i = blast; i < blast + soundRate / 20; ++i) loudest = std::max(loudest, std::abs(int{sound[i]}));
    EXPECT_GT(loudest, 1000) << "the final whistle's last blast";

    if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(dir);
}

// An export stopped halfway (SIGTERM, as when the terminal is closed, and
// SIGKILL) leaves no video and no part of one: the export program, its input
// cut off, removes what it wrote.
TEST(Video, AnExportStoppedHalfwayLeavesNoFile) {
    if (!exportBuilt()) GTEST_SKIP() << "built without FFmpeg's libraries";
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        const std::string dir = e2e::makeTempDir("brummelikasto-video");
        const std::string video = dir + "/match.mp4";
        e2e::RunOptions options;
        options.script = false;
        options.extraArgs = {"--replay", std::string(MATCH_FIXTURE_DIR) + "/stadium-1.bkr", "--export-video", video};
        bool sent = false;
        options.duringRun = [&](pid_t pid) {
            // Well into the video: the part written has grown.
            std::error_code ec;
            if (sent || std::filesystem::file_size(video + ".part", ec) < 200000 || ec) return;
            kill(pid, sig);
            sent = true;
        };
        const e2e::GameRun run = e2e::runScript("", options);
        ASSERT_TRUE(sent) << run.describe();
        if (sig == SIGTERM) {
            EXPECT_EQ(run.exitCode, 1) << run.describe();
            EXPECT_NE(run.err.find("the export was stopped; no video was written"), std::string::npos) << run.describe();
        }
        // The program ends by itself once its input is cut off.
        for (int k = 0; k < 500 && std::filesystem::exists(video + ".part"); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(std::filesystem::exists(video + ".part"));
        EXPECT_FALSE(std::filesystem::exists(video));
        if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(dir);
    }
}

TEST(Video, AnExportThatCannotBeMadeStopsBeforeItStarts) {
    const std::string dir = e2e::makeTempDir("brummelikasto-video");
    ASSERT_TRUE(e2e::writeTextFile(dir + "/taken.mp4", "a file of the player's"));
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::string fixture = std::string(MATCH_FIXTURE_DIR) + "/forest-1.bkr";
    std::vector<Case> cases = {
        {{"--export-video", dir + "/a.mp4"}, "--export-video needs --replay FILE"},
        {{"--replay", fixture, "--export-video", dir + "/taken.mp4"}, "the file exists; it is not replaced"},
    };
    if (exportBuilt())
        cases.push_back({{"--replay", fixture, "--export-video", dir + "/a.unknown"}, "not a video file name"});
    else
        cases.push_back({{"--replay", fixture, "--export-video", dir + "/a.mp4"}, "cannot export videos"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        e2e::RunOptions options;
        options.script = false;
        options.extraArgs = c.args;
        e2e::GameRun run = e2e::runScript("", options);
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.describe();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.describe();
    }
    EXPECT_EQ(e2e::readTextFile(dir + "/taken.mp4"), "a file of the player's");
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.mp4"));
    if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(dir);
}

}  // namespace
