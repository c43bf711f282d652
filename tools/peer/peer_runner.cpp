// Measures the engine against the peer test movies: renders every visual
// test and compares it with the expected image, runs every trace test and
// compares the trace output. Prints the score and writes an HTML report of
// the failures. The result is a measurement: the exit code is 0 whatever
// the score (77 when the folder is absent, for ctest to skip).
//
// A trace test that expects no output at all passes for a player that does
// nothing, so those are counted apart. The names of the tests that passed
// are kept in tools/peer/passed.txt (committed): a test on that list that
// fails now is printed as lost, one that passes and is not on it as new;
// --update writes the list anew from this run.
//
//   peer_runner <peer-tests folder> <report folder> [name filter] [--update]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"

#include "native/hosts.h"
#include "native/local_files.h"
#include "swf/player.h"

namespace fs = std::filesystem;

namespace {

// Runs each test folder found under "visual" and "trace" through a fresh player and sorts the
// outcome into passed, nearly passed or failed. Both runners read the folder's test.toml, set up
// the player, load test.swf and step it frame by frame; one compares rendered images, the other
// trace lines and sound peaks. Failures go as HTML into a shared Report, whose images are written
// at once and whose page is written at the end. Test names, taken relative to the root, then link
// the results to the recorded list at this path.
const char* const kPassedList = PEER_PASSED_LIST;

// Passes if at most max_outliers channel values differ by more than tolerance. The defaults of 0
// demand an exact match.
struct Check {
    int tolerance = 0;
    int max_outliers = 0;
};

// The name also selects the image file, NAME.expected.png. All the checks must hold for a strict
// pass.
struct Comparison {
    std::string name;
    int trigger = -1;  // frame shown when taken; -1: the last
    std::vector<Check> checks;
};

// [audio_assertions.NAME]: the loudest sample of each listed frame (the
// tick's sound after it is shown), as a fraction of full scale.
struct AudioCheck {
    std::vector<int> frames;
    double min_max = -1, max = -1;  // -1: not checked
};

// The initial values stand for whatever test.toml leaves out. Frames count from 1, the one shown
// right after loading, so frames = 1 means no advance at all.
struct TestConfig {
    int frames = 1;
    std::map<std::string, AudioCheck> audio;
    std::string quality = "high";
    int viewport_w = 0, viewport_h = 0;  // the player's window, when not the stage's size
    std::map<std::string, Comparison> comparisons;
    bool approximate = false;
    double epsilon = 0, max_relative = 0;
    bool bare_numbers = false;
    std::vector<std::string> number_patterns;
};

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string unquote(std::string s) {
    s = trim(s);
    if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'')) s = s.substr(1, s.size() - 2);
    return s;
}

// TOML strings in double quotes: undo the escapes the patterns use.
std::string toml_string(const std::string& s) {
    // Expects the text with its quotes still on, because the quote kind decides the rules: single
    // quotes keep backslashes as they are, double quotes undo them. So "x=(\\d+)" in double quotes
    // becomes x=(\d+), ready for std::regex.
    std::string q = trim(s), out;
    if (q.size() < 2) return q;
    bool literal = q[0] == '\'';
    q = q.substr(1, q.size() - 2);
    for (size_t i = 0; i < q.size(); ++i) {
        if (!literal && q[i] == '\\' && i + 1 < q.size()) {
            ++i;
            out += q[i] == 'n' ? '\n' : q[i] == 't' ? '\t' : q[i];
        } else {
            out += q[i];
        }
    }
    return out;
}

// The comparison name of "image_comparisons.NAME" or "image_comparisons.\"NAME\"".
std::string comparison_name(const std::string& path) {
    std::string rest = path.substr(std::string("image_comparisons.").size());
    // A quoted name may contain dots, so its end is the closing quote and not the next dot:
    // image_comparisons."a.b".trigger gives a.b. Without a further dot, find returns npos and
    // substr takes all the rest.
    size_t dot = rest[0] == '"' ? rest.find('"', 1) + 1 : rest.find('.');
    return unquote(rest.substr(0, dot));
}

// Only the few fields the runner needs, read line by line.
TestConfig read_config(const fs::path& toml) {
    // Remembers the current section while going through the lines, and files each key under it.
    // Keys before the first header belong to the empty section. A file that can't be opened leaves
    // the defaults.
    TestConfig c;
    std::ifstream in(toml);
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            bool array = line.compare(0, 2, "[[") == 0;
            section = trim(line.substr(array ? 2 : 1, line.find(']') - (array ? 2 : 1)));
            if (section.compare(0, 18, "image_comparisons.") == 0) {
                Comparison& cmp = c.comparisons[comparison_name(section)];
                cmp.name = comparison_name(section);
                // Each [[...]] header starts another Check, while a plain [...] header adds one
                // only if there is none. The key handling below relies on this, since it calls
                // checks.back() without testing for an empty vector.
                if (array || cmp.checks.empty()) cmp.checks.emplace_back();
            }
            // The header alone turns approximate matching on, even if no key follows.
            if (section == "approximations") c.approximate = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (section.empty()) {
            if (key == "num_frames" || key == "num_ticks") c.frames = std::atoi(value.c_str());
            // Handles the dotted form at the top level, such as image_comparisons.output.trigger =
            // 3, which has no section header of its own. The 8 is the length of ".trigger".
            if (key.compare(0, 18, "image_comparisons.") == 0 && key.size() > 8 &&
                key.compare(key.size() - 8, 8, ".trigger") == 0) {
                Comparison& cmp = c.comparisons[comparison_name(key)];
                cmp.name = comparison_name(key);
                if (cmp.checks.empty()) cmp.checks.emplace_back();
                cmp.trigger = std::atoi(value.c_str());
            }
        } else if (section.compare(0, 18, "image_comparisons.") == 0) {
            Comparison& cmp = c.comparisons[comparison_name(section)];
            if (key == "tolerance") cmp.checks.back().tolerance = std::atoi(value.c_str());
            if (key == "max_outliers") cmp.checks.back().max_outliers = std::atoi(value.c_str());
            if (key == "trigger") cmp.trigger = std::atoi(value.c_str());
        } else if (section.compare(0, 17, "audio_assertions.") == 0) {
            AudioCheck& a = c.audio[section];
            if (key == "frames") {
                // Takes each run of digits as a frame number, so [2, 5, 10] gives 2, 5 and 10
                // without parsing the brackets.
                std::regex num("\\d+");
                for (std::sregex_iterator it(value.begin(), value.end(), num), end; it != end; ++it)
                    a.frames.push_back(std::atoi(it->str().c_str()));
            }
            if (key == "min_max_amplitude") a.min_max = std::atof(value.c_str());
            if (key == "max_amplitude") a.max = std::atof(value.c_str());
        } else if (section == "player_options" && key == "with_renderer") {
            std::smatch m;
            // The value is an inline table on one line; without a quoted quality in it the default
            // stays.
            if (std::regex_search(value, m, std::regex("quality\\s*=\\s*\"(\\w+)\""))) c.quality = m[1];
        } else if (section == "player_options" && key == "viewport_dimensions") {
            std::smatch m;
            // Width must come before height. If the pattern doesn't match, both stay 0 and
            // run_trace sets no viewport.
            if (std::regex_search(value, m, std::regex("width\\s*=\\s*(\\d+)\\s*,\\s*height\\s*=\\s*(\\d+)"))) {
                c.viewport_w = std::atoi(m[1].str().c_str());
                c.viewport_h = std::atoi(m[2].str().c_str());
            }
        } else if (section == "approximations") {
            if (key == "epsilon") c.epsilon = std::atof(value.c_str());
            if (key == "max_relative") c.max_relative = std::atof(value.c_str());
            if (key == "bare_numbers") c.bare_numbers = value == "true";
            if (key == "number_patterns") {
                // Matches one quoted string at a time, so commas and brackets inside a pattern
                // don't split it. The whole match, quotes included, goes to toml_string, which
                // needs them to tell the two kinds apart.
                std::regex item("\"((?:[^\"\\\\]|\\\\.)*)\"|'([^']*)'");
                for (std::sregex_iterator it(value.begin(), value.end(), item), end; it != end; ++it)
                    c.number_patterns.push_back(toml_string((*it)[0]));
            }
        }
    }
    return c;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Carriage returns are dropped so that expected output saved with CRLF line ends compares equal to
// the player's lines, which end in \n alone.
std::string read_text(const fs::path& p) {
    std::vector<uint8_t> b = read_bytes(p);
    std::string s;
    for (uint8_t c : b)
        if (c != '\r') s += char(c);
    return s;
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

bool load_png(const fs::path& p, Image* img) {
    std::vector<uint8_t> b = read_bytes(p);
    int comp;
    // The final 4 asks for RGBA whatever the PNG holds, so the buffer has four bytes per pixel;
    // comp receives the file's own channel count and isn't used.
    uint8_t* d = stbi_load_from_memory(b.data(), int(b.size()), &img->w, &img->h, &comp, 4);
    if (!d) return false;
    img->rgba.assign(d, d + size_t(img->w) * size_t(img->h) * 4);
    stbi_image_free(d);
    return true;
}

Image render(swf::Player& p, int w, int h) {
    std::vector<swf::Pixel> px(size_t(w) * size_t(h));
    p.render(px.data(), w, h, w);
    Image img;
    img.w = w;
    img.h = h;
    for (swf::Pixel q : px) {
        uint32_t a = q >> 24;
        // Divides the colour by alpha, because PNG stores colours not multiplied by it. With alpha
        // 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 instead of a
        // division by zero, and the min catches a colour larger than its alpha.
        auto un = [a](uint32_t c) { return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
        img.rgba.insert(img.rgba.end(), {un((q >> 16) & 255), un((q >> 8) & 255), un(q & 255), uint8_t(a)});
    }
    return img;
}

// Counts channel values, not pixels, so one pixel can add up to 4. With tolerance 2, a pixel off
// by 3, 2, 0 and 0 adds 1. Both images must have the same size, which run_visual ensures by
// rendering at the expected image's size.
int outliers(const Image& a, const Image& b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) n += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > tolerance;
    return n;
}

// At most 1% of pixels with any channel off by more than 24.
bool near(const Image& a, const Image& b) {
    size_t bad = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        bool off = false;
        for (int c = 0; c < 4; ++c) off |= std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 24;
        bad += off;
    }
    // Multiplying instead of dividing keeps the limit exact. A 64 by 48 image has 3072 pixels: 30
    // bad ones pass (3000 <= 3072), 31 fail (3100).
    return bad * 100 <= a.rgba.size() / 4;
}

Image difference(const Image& a, const Image& b) {
    Image d = a;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int m = 0;
        for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        // Shows the largest channel difference as red. The added 64 makes even a difference of 1
        // visible, as 65, and from 191 up the value stays at 255.
        d.rgba[i] = uint8_t(m ? std::min(255, 64 + m) : 0);
        d.rgba[i + 1] = d.rgba[i + 2] = 0;
        d.rgba[i + 3] = 255;
    }
    return d;
}

std::string quality_text(const std::string& q) {
    std::string s = q;
    // Turns "high" from the config into "High". The cast is needed because toupper is undefined
    // for negative char values.
    if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Quotes aren't escaped, so the result suits text between tags but not attribute values.
std::string html_escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '&') o += "&amp;";
        else o += c;
    }
    return o;
}

// Shared by all tests of a run. The counter runs across tests so that image names don't collide,
// and save returns the bare name because index.html lies in the same folder.
struct Report {
    fs::path dir;
    std::ostringstream html;
    int images = 0;

    std::string save(const Image& img) {
        std::string name = "img" + std::to_string(images++) + ".png";
        stbi_write_png((dir / name).string().c_str(), img.w, img.h, 4, img.rgba.data(), img.w * 4);
        return name;
    }
};

// The order matters: run_visual keeps the worst result with std::max, so a worse outcome must have
// a higher value.
enum class Result { Strict, Near, Fail };

Result run_visual(const fs::path& dir, const std::string& name, Report& report) {
    TestConfig c = read_config(dir / "test.toml");
    // Without any comparison in the config, the last frame is compared exactly with
    // output.expected.png.
    if (c.comparisons.empty()) {
        c.comparisons["output"].name = "output";
        c.comparisons["output"].checks.emplace_back();
    }
    std::vector<Comparison> cmps;
    for (auto& kv : c.comparisons) cmps.push_back(kv.second);
    std::vector<uint8_t> movie = read_bytes(dir / "test.swf");
    swf::Player p;
    native::hosts().attach(p);
    native::LocalFiles files(dir.string());  // what the movie loads lies beside it
    p.set_local_files(&files);
    p.set_quality_text(quality_text(c.quality));
    p.load_memory(movie.data(), movie.size());
    Result worst = Result::Strict;
    int shown = 1;
    // The player is only stepped forward, so the comparisons must be taken in frame order. With 5
    // frames, triggers -1 and 2 are taken as 2, then 5.
    std::sort(cmps.begin(), cmps.end(), [&](const Comparison& a, const Comparison& b) {
        return (a.trigger < 0 ? c.frames : a.trigger) < (b.trigger < 0 ? c.frames : b.trigger);
    });
    for (const Comparison& cmp : cmps) {
        int at = cmp.trigger < 0 ? c.frames : cmp.trigger;
        while (shown < at) {
            p.advance();
            ++shown;
        }
        Image expected;
        if (!load_png(dir / (cmp.name + ".expected.png"), &expected)) {
            // A missing or unreadable expected image fails the test without an entry in the
            // report, and the other comparisons still run.
            worst = Result::Fail;
            continue;
        }
        Image ours = render(p, expected.w, expected.h);
        bool strict = true;
        for (const Check& k : cmp.checks) strict &= outliers(ours, expected, k.tolerance) <= k.max_outliers;
        // The looser near test is tried only after a strict check has failed, and it ignores the
        // tolerances in the config.
        Result r = strict ? Result::Strict : near(ours, expected) ? Result::Near : Result::Fail;
        worst = std::max(worst, r);
        if (r != Result::Strict) {
            report.html << "<h3>" << html_escape(name) << " / " << html_escape(cmp.name)
                        << (r == Result::Near ? " (near)" : " (fail)") << "</h3>\n<p>expected, ours, difference</p>"
                        << "<img src=\"file://" << fs::absolute(dir / (cmp.name + ".expected.png")).string() << "\"> "
                        << "<img src=\"" << report.save(ours) << "\"> "
                        << "<img src=\"" << report.save(difference(ours, expected)) << "\">\n";
        }
    }
    return worst;
}

bool numbers_match(const std::string& a, const std::string& b, const TestConfig& c) {
    char* ea = nullptr;
    char* eb = nullptr;
    double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
    // Both strings must be numbers to their very end; otherwise they are compared as text.
    if (a.empty() || b.empty() || *ea || *eb) return a == b;
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    double d = std::fabs(x - y);
    // Either limit is enough: with max_relative 0.1, 95 matches 100 because 5 <= 10. The x == y is
    // for equal infinities, whose difference is NaN and fails both other tests.
    return d <= c.epsilon || d <= c.max_relative * std::max(std::fabs(x), std::fabs(y)) || x == y;
}

// Numbers inside the lines (all of them, or the captures of a pattern)
// may differ within the allowed error; the rest must be equal.
bool lines_match(const std::string& ours, const std::string& want, const TestConfig& c) {
    if (ours == want) return true;
    if (!c.approximate) return false;
    for (const std::string& pat : c.number_patterns) {
        std::regex re(pat);
        std::smatch mo, mw;
        // Uses the first match in each line. The text before and after it must be equal and each
        // capture must agree as a number, while text inside the match but outside the captures is
        // held only by the pattern. One fitting pattern is enough; a failed one just leads to the
        // next.
        if (std::regex_search(ours, mo, re) && std::regex_search(want, mw, re) && mo.size() == mw.size()) {
            bool all = mo.prefix() == mw.prefix() && mo.suffix() == mw.suffix();
            for (size_t i = 1; i < mo.size() && all; ++i) all = numbers_match(mo[i], mw[i], c);
            if (all) return true;
        }
    }
    if (c.bare_numbers) {
        std::regex num("-?(\\d+\\.?\\d*([eE][-+]?\\d+)?|NaN|Infinity)");
        // Cuts a line into numbers and the text around them: "x=1.5 y=2" gives the texts "x=", "
        // y=" and "" and the numbers 1.5 and 2. The last text is added even when empty, so there
        // is always one more text than numbers.
        auto split = [&](const std::string& s, std::vector<std::string>* text, std::vector<std::string>* nums) {
            size_t last = 0;
            for (std::sregex_iterator it(s.begin(), s.end(), num), end; it != end; ++it) {
                text->push_back(s.substr(last, size_t(it->position()) - last));
                nums->push_back(it->str());
                last = size_t(it->position() + it->length());
            }
            text->push_back(s.substr(last));
        };
        std::vector<std::string> to, tw, no, nw;
        split(ours, &to, &no);
        split(want, &tw, &nw);
        if (to != tw || no.size() != nw.size()) return false;
        for (size_t i = 0; i < no.size(); ++i)
            if (!numbers_match(no[i], nw[i], c)) return false;
        return true;
    }
    return false;
}

// The Empty values are for tests whose expected output has no lines, which main counts separately.
enum class Trace { Pass, Fail, EmptyPass, EmptyFail };

Trace run_trace(const fs::path& dir, const std::string& name, Report& report) {
    TestConfig c = read_config(dir / "test.toml");
    std::vector<uint8_t> movie = read_bytes(dir / "test.swf");
    std::string ours;
    swf::Player p;
    native::hosts().attach(p);
    native::LocalFiles files(dir.string());  // what the movie loads lies beside it
    p.set_local_files(&files);
    // Set before load_memory, so that lines traced during loading are caught too.
    p.set_trace_handler([&ours](const std::string& s) { ours += s + "\n"; });
    bool quit = false;  // the standalone player ends the movie there
    p.set_fscommand_handler([&quit](const std::string& command, const std::string&) { quit |= command == "quit"; });
    if (c.viewport_w > 0) p.set_viewport(c.viewport_w, c.viewport_h);
    p.load_memory(movie.data(), movie.size());
    // Each tick's sound is mixed as it plays, so that sounds end in time.
    std::vector<double> loudest(size_t(std::max(c.frames, 1)) + 1, 0);
    std::vector<int16_t> sound;
    // Loading has already shown frame 1, so the first round doesn't advance. Peaks are stored
    // under the frame number, leaving entry 0 unused; after a quit the remaining frames keep a
    // peak of 0.
    for (int shown = 1; shown <= c.frames && !quit; ++shown) {
        if (shown > 1) p.advance();
        sound.clear();
        p.mix_tick_audio(&sound);
        // std::abs works on an int here, so a sample of -32768 gives 32768 and a peak of exactly
        // 1.0.
        for (int16_t v : sound) loudest[size_t(shown)] = std::max(loudest[size_t(shown)], std::abs(v) / 32768.0);
    }
    std::string want = read_text(dir / "output.txt");
    std::vector<std::string> lo, lw;
    std::stringstream so(ours), sw(want);
    for (std::string l; std::getline(so, l);) lo.push_back(l);
    for (std::string l; std::getline(sw, l);) lw.push_back(l);
    bool ok = lo.size() == lw.size();
    size_t first_bad = std::min(lo.size(), lw.size());
    for (size_t i = 0; i < std::min(lo.size(), lw.size()); ++i) {
        if (!lines_match(lo[i], lw[i], c)) {
            ok = false;
            first_bad = i;
            break;
        }
    }
    std::string heard;
    for (const auto& kv : c.audio)
        for (int f : kv.second.frames) {
            // A listed frame outside the run counts as silent, so it fails a minimum but meets a
            // maximum.
            double l = f >= 1 && size_t(f) < loudest.size() ? loudest[size_t(f)] : 0;
            if ((kv.second.min_max >= 0 && l < kv.second.min_max) || (kv.second.max >= 0 && l > kv.second.max))
                heard += kv.first + ": frame " + std::to_string(f) + " peaks at " + std::to_string(l) + "\n";
        }
    if (!heard.empty()) {
        ok = false;
        report.html << "<h3>" << html_escape(name) << " (sound)</h3>\n<pre>" << html_escape(heard) << "</pre>\n";
    }
    // A sound failure has its own entry, and the text comparison is then left out even if the
    // lines differ as well.
    if (!ok && heard.empty()) {
        report.html << "<h3>" << html_escape(name) << "</h3>\n<p>first difference at line " << first_bad + 1
                    << "</p><table><tr><th>expected</th><th>ours</th></tr><tr><td><pre>"
                    << html_escape(want.substr(0, 2000)) << "</pre></td><td><pre>" << html_escape(ours.substr(0, 2000))
                    << "</pre></td></tr></table>\n";
    }
    if (lw.empty()) return ok ? Trace::EmptyPass : Trace::EmptyFail;
    return ok ? Trace::Pass : Trace::Fail;
}

// A missing subfolder gives an empty list, so a root with only one kind of test works. The filter
// is a plain substring of the whole path, root included, and an empty one matches everything.
// Sorting is needed because directory iteration has no fixed order.
std::vector<fs::path> tests_under(const fs::path& root, const std::string& filter) {
    std::vector<fs::path> v;
    if (!fs::is_directory(root)) return v;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename() == "test.toml" && fs::exists(e.path().parent_path() / "test.swf") &&
            e.path().string().find(filter) != std::string::npos)
            v.push_back(e.path().parent_path());
    std::sort(v.begin(), v.end());
    return v;
}

// A list that doesn't exist yet reads as empty, which makes each pass count as new.
std::set<std::string> read_list(const fs::path& p) {
    std::set<std::string> names;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);)
        if (!trim(l).empty() && trim(l)[0] != '#') names.insert(trim(l));
    return names;
}

// Compares this run's passes with the recorded ones, among the tests that
// ran, and prints what was lost and what is new.
void compare_with_list(const std::set<std::string>& before, const std::set<std::string>& ran,
                       const std::set<std::string>& passed) {
    std::vector<std::string> lost, gained;
    // With A, B and C recorded, A, B and D run, and B and D passed, A is lost and D is new. C
    // isn't mentioned, because a filtered run says nothing about it.
    for (const std::string& n : before)
        if (ran.count(n) && !passed.count(n)) lost.push_back(n);
    for (const std::string& n : passed)
        if (!before.count(n)) gained.push_back(n);
    std::cout << "against tools/peer/passed.txt: " << lost.size() << " lost, " << gained.size() << " new\n";
    for (const std::string& n : lost) std::cout << "  LOST " << n << "\n";
    for (const std::string& n : gained) std::cout << "  new  " << n << "\n";
}

// The recorded list with the tests that ran replaced by this run's result.
void update_list(std::set<std::string> names, const std::set<std::string>& ran, const std::set<std::string>& passed) {
    // Works on its own copy of the names. Erasing what ran before adding the passes drops the lost
    // tests, while tests left out by a filter keep their entry. The set writes them in sorted
    // order.
    for (const std::string& n : ran) names.erase(n);
    names.insert(passed.begin(), passed.end());
    std::ofstream out(kPassedList);
    out << "# Peer tests that passed (strict visual and trace), written by peer_runner --update.\n";
    for (const std::string& n : names) out << n << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool update = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--update") update = true;
        else args.push_back(argv[i]);
    }
    if (args.size() < 2 || args.size() > 3) {
        std::cerr << "usage: peer_runner <peer-tests folder> <report folder> [name filter] [--update]\n";
        return 2;
    }
    fs::path root = args[0];
    std::string filter = args.size() > 2 ? args[2] : "";
    if (!fs::is_directory(root)) {
        std::cout << "peer tests not found at " << root << ": skipped\n";
        return 77;
    }
    Report report;
    report.dir = args[1];
    fs::create_directories(report.dir);
    report.html << "<!doctype html><meta charset=\"utf-8\"><title>Peer tests</title>"
                << "<style>img{border:1px solid #888;image-rendering:pixelated}</style>\n<h1>Peer tests: failures</h1>\n";

    std::set<std::string> ran, passed;
    std::vector<fs::path> visual = tests_under(root / "visual", filter);
    int strict = 0, nearly = 0;
    report.html << "<h2>Visual</h2>\n";
    for (const fs::path& d : visual) {
        // generic_string uses forward slashes on each platform, so names match the recorded list
        // wherever it was written.
        std::string name = fs::relative(d, root).generic_string();
        Result r = run_visual(d, name, report);
        strict += r == Result::Strict;
        // Includes the strict passes: 7 strict and 2 near results print as 7 and 9.
        nearly += r != Result::Fail;
        ran.insert(name);
        if (r == Result::Strict) passed.insert(name);
    }
    std::vector<fs::path> trace = tests_under(root / "trace", filter);
    int traced = 0, empty = 0, empty_passed = 0;
    report.html << "<h2>Trace</h2>\n";
    for (const fs::path& d : trace) {
        std::string name = fs::relative(d, root).generic_string();
        Trace t = run_trace(d, name, report);
        traced += t == Trace::Pass;
        empty += t == Trace::EmptyPass || t == Trace::EmptyFail;
        empty_passed += t == Trace::EmptyPass;
        ran.insert(name);
        // A pass on empty expected output isn't recorded, since a player that does nothing would
        // earn it too.
        if (t == Trace::Pass) passed.insert(name);
    }

    std::ofstream(report.dir / "index.html") << report.html.str();
    std::cout << "visual: " << strict << " of " << visual.size() << " pass (strict), " << nearly << " near\n"
              << "trace: " << traced << " of " << trace.size() - size_t(empty) << " pass"
              << " (apart: " << empty << " expect no output, " << empty_passed << " of them print none)\n";
    // Must be read before update_list, which truncates the same file when it opens it.
    std::set<std::string> before = read_list(kPassedList);
    compare_with_list(before, ran, passed);
    if (update) {
        update_list(before, ran, passed);
        std::cout << "recorded in tools/peer/passed.txt\n";
    }
    std::cout << "report: " << fs::absolute(report.dir / "index.html").string() << "\n";
    return 0;
}
