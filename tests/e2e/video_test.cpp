// A recorded match exported as a video: the file has the match's frames at
// its pace and the picture's size, and a frame decoded from it shows what
// the headless screenshot of the same frame shows, up to the codec's small
// differences.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/headless.h"
#include "video/video_export.h"

namespace {

using e2e::Script;

#ifndef FFPROBE_PROGRAM
#define FFPROBE_PROGRAM ""
#define FFMPEG_PROGRAM ""
#endif

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(e2e::readTextFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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

// "key=value" lines of ffprobe.
std::map<std::string, std::string> probe(const std::string& file) {
    std::map<std::string, std::string> fields;
    std::istringstream in(commandOutput(std::string(FFPROBE_PROGRAM) +
                                        " -v error -select_streams v:0 -count_frames -show_entries "
                                        "stream=codec_name,width,height,r_frame_rate,nb_read_frames "
                                        "-show_entries format=duration -of default=nw=1 '" + file + "'"));
    for (std::string line; std::getline(in, line);)
        if (std::size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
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

TEST(Video, ARecordedMatchBecomesAVideoOfItsFrames) {
    if (!videoExportBuilt()) GTEST_SKIP() << "built without FFmpeg's libraries";
    if (std::string(FFPROBE_PROGRAM).empty()) GTEST_SKIP() << "no ffprobe and ffmpeg (Debian package ffmpeg)";
    const std::string dir = e2e::makeTempDir("brummelikasto-video");

    // A short match: both players run about for six seconds, then leave.
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(1700, "ENTER").press(5100, "ENTER").press(6700, "ENTER").press(9200, "ENTER");
    s.down(11000, "UP").down(11000, "W").down(12000, "LEFT").down(12500, "D").up(14000, "LEFT").up(15000, "W");
    s.down(15000, "RIGHT").down(15500, "S").up(17000, "UP").up(17000, "RIGHT").up(17000, "S").up(17000, "D");
    s.press(17500, "ESC").press(18100, "DOWN").press(18500, "ENTER").quit(21000);
    e2e::RunOptions record;
    record.extraArgs = {"--record", dir};
    e2e::GameRun recorded = e2e::runScript(s, record);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.describe();
    std::string replay;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) replay = entry.path().string();
    ASSERT_FALSE(replay.empty());

    // The headless playback: every frame's checksum, and a shot of one while
    // the view follows the players up the pitch.
    Script view;
    view.shot(2000, "frame.png").quit(2100);
    e2e::RunOptions watch;
    watch.extraArgs = {"--replay", replay, "--frame-log", "frames.log"};
    e2e::GameRun shot = e2e::runScript(view, watch);
    ASSERT_TRUE(shot.exitedNormally) << shot.describe();
    watch.script = false;
    e2e::GameRun whole = e2e::runScript("", watch);
    ASSERT_EQ(whole.exitCode, 0) << whole.describe();
    const std::vector<std::string> frames = readLines(whole.path("frames.log"));
    ASSERT_GT(frames.size(), 300u);

    const std::string video = dir + "/match.mp4";
    e2e::RunOptions exporting;
    exporting.script = false;
    exporting.extraArgs = {"--replay", replay, "--export-video", video};
    e2e::GameRun exported = e2e::runScript("", exporting);
    ASSERT_TRUE(exported.exitedNormally) << exported.describe();
    ASSERT_EQ(exported.exitCode, 0) << exported.describe();
    EXPECT_NE(exported.out.find(video + ": " + std::to_string(frames.size()) + " frames"), std::string::npos)
        << exported.describe();
    EXPECT_FALSE(e2e::hasEscapeSequence(exported.err)) << "no progress bar off a terminal";

    std::map<std::string, std::string> info = probe(video);
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_EQ(info["width"], "960");
    EXPECT_EQ(info["height"], "720");
    EXPECT_EQ(info["r_frame_rate"], "60/1");
    EXPECT_EQ(info["nb_read_frames"], std::to_string(frames.size()));
    EXPECT_NEAR(std::atof(info["duration"].c_str()), frames.size() / 60.0, 0.05) << info["duration"];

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
    const std::size_t frameBytes = 960u * 720u * 3u;
    ASSERT_EQ(got.size(), 3 * frameBytes);
    // Each pixel of the shot against the middle of its place in a frame of the
    // video: the mean difference of the colour components, and the pixels
    // whose colour is off by more than the codec's blur.
    struct Difference {
        double mean;
        int off;
    };
    auto compare = [&](int k) {
        const auto* frame = reinterpret_cast<const uint8_t*>(got.data()) + frameBytes * std::size_t(k);
        long total = 0;
        int off = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int vx = x * 3 + 1, vy = (y * 36 + 18) / 10;
                const uint32_t c = want.rgbAt(x, y);
                const uint8_t* v = frame + (std::size_t(vy) * 960 + vx) * 3;
                int worst = 0;
                for (int i = 0; i < 3; ++i) {
                    const int d = std::abs(int((c >> (16 - 8 * i)) & 0xFF) - int(v[i]));
                    total += d;
                    worst = std::max(worst, d);
                }
                off += worst > 32;
            }
        return Difference{total / (64000.0 * 3), off};
    };
    const Difference before = compare(0), same = compare(1), after = compare(2);
    EXPECT_LT(same.mean, 5.0) << "the mean difference per colour component";
    EXPECT_LT(same.off, 64000 / 100) << "pixels off the shot's colour";
    EXPECT_GT(before.mean, 3 * same.mean) << "the frame before differs more";
    EXPECT_GT(after.mean, 3 * same.mean) << "the frame after differs more";

    if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(dir);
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
    if (videoExportBuilt())
        cases.push_back({{"--replay", fixture, "--export-video", dir + "/a.unknown"}, "not a video file name"});
    else
        cases.push_back({{"--replay", fixture, "--export-video", dir + "/a.mp4"}, "built without FFmpeg"});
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
