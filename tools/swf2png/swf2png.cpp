// swf2png: frames of a movie to PNG files, for looking at what the engine
// draws without the Windows program.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "native/hosts.h"
#include "native/local_files.h"
#include "swf/format/movie_data.h"
#include "swf/player.h"

namespace {

// At this limit the RGBA copy in write_png alone takes 16384 * 16384 * 4 bytes, which is 1 GiB.
constexpr int kMaxSide = 16384;        // what --size may ask for
constexpr int kMaxDefaultSide = 4096;  // what a stage gives without --size

const char kUsage[] =
    "usage: swf2png movie.swf [options]\n"
    "  --frames 1,10,20   frames to write, counted from 1 = the first frame shown\n"
    "                     (default 1)\n"
    "  --size WxH         image size, at most 16384 a side (default: the stage\n"
    "                     size, scaled down to fit 4096x4096 when larger)\n"
    "  -o DIR             output folder (default .); files are NAME-N.png\n"
    "  --quality Q        Low, Medium, High (default), Best\n"
    "  --bg #RRGGBB       background colour instead of the movie's\n"
    "  --info             print the header and the count of each tag kind\n"
    "  --trace            print the trace output while playing to the last frame\n"
    "  --codepage NAME    code page of SWF 5 and older text (default CP932, the\n"
    "                     Japanese Windows code page; any iconv name)\n"
    "  --audio FILE.wav   write the sound of the frames played (44.1 kHz stereo 16-bit);\n"
    "                     without --frames it plays the main timeline once\n"
    "  --click X,Y@F      click at stage pixel X,Y when frame F is reached, before\n"
    "                     it is drawn (repeatable)\n"
    "  --move X,Y@F       move the mouse there\n"
    "  --key K@F          press and release a key: a character, or a virtual-key\n"
    "                     code as #N (#37 is the left arrow)\n";

// Input given to the movie when a frame is reached.
struct InputEvent {
    // Selects the fields that count: Click and Move use x and y, Key uses code and ascii.
    enum Kind { Click, Move, Key } kind;
    // Counted from 1 like --frames, and compared with the loop counter in main.
    int frame;
    float x = 0, y = 0;  // stage pixels
    // 0 stands for "none": a punctuation character has no code here, an arrow key no ascii.
    int code = 0, ascii = 0;
};

// Splits at the last '@', so the key '@' itself can be given: "@@3" is '@' at frame 3. Returns
// false on malformed text, when *e may already be partly filled, so the caller must drop it.
bool parse_event(InputEvent::Kind kind, const std::string& text, InputEvent* e) {
    e->kind = kind;
    size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0) return false;
    std::string what = text.substr(0, at);
    char* end = nullptr;
    e->frame = int(std::strtol(text.c_str() + at + 1, &end, 10));
    // Trailing characters leave *end non-zero, and a missing number reads as 0, so both "5@2x" and
    // "5@" are refused.
    if (*end || e->frame < 1) return false;
    if (kind != InputEvent::Key) return std::sscanf(what.c_str(), "%f,%f", &e->x, &e->y) == 2;
    if (what.size() == 1) {
        // The ctype functions accept values in the unsigned char range; a plain char may be
        // negative for bytes above 127.
        unsigned char c = static_cast<unsigned char>(what[0]);
        e->ascii = c;
        // Letters share the upper-case code while ascii keeps the case: 'a' gives code 65 and
        // ascii 97. Digits and the space are their own code, and other characters get 0.
        e->code = std::isalpha(c) ? std::toupper(c) : std::isdigit(c) || c == ' ' ? c : 0;
        // A character without a code still passes when it can be printed: '+' is sent as code 0,
        // ascii 43.
        return e->code != 0 || std::isprint(c);
    }
    // A lone "#" has length 1 and was taken as a character above, so this point is reached with
    // longer text, which must be of the form #N.
    if (what.size() < 2 || what[0] != '#') return false;
    e->code = int(std::strtol(what.c_str() + 1, &end, 10));
    if (*end || e->code < 0 || e->code > 255) return false;
    // The control keys and the space produce a character equal to their code; other codes send
    // none. So "#65" gives ascii 0, where "A" gives 65.
    e->ascii = e->code == 13 || e->code == 27 || e->code == 8 || e->code == 9 || e->code == 32 ? e->code : 0;
    return true;
}

// A path that cannot be opened gives an empty vector, the same as an empty file; it is left to the
// code that parses the bytes to complain.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses the bytes into a MovieData of its own, so it needs no player and main can call it before
// one exists.
void print_info(const std::vector<uint8_t>& bytes, const swf::text::CodePage& code_page) {
    swf::MovieData m;
    // Tested before parsing so that this compression gets its own message; the size check comes
    // first because it guards the three reads.
    if (bytes.size() >= 3 && bytes[0] == 'Z' && bytes[1] == 'W' && bytes[2] == 'S') {
        std::cout << "LZMA-compressed movie (ZWS): not supported\n";
        return;
    }
    if (!swf::parse_movie(bytes.data(), bytes.size(), &m, &code_page)) {
        std::cout << "not a readable SWF movie\n";
        return;
    }
    // Stage bounds are in twips, 20 to a pixel. Dividing by 20.0 keeps fractions: 12810 twips
    // prints as 640.5.
    std::cout << "signature " << (bytes[0] == 'C' ? "CWS" : "FWS") << ", version " << m.version << "\n"
              << "stage " << (m.stage.xmax - m.stage.xmin) / 20.0 << " x " << (m.stage.ymax - m.stage.ymin) / 20.0
              << " px, " << m.frame_rate << " fps, " << m.header_frame_count << " frames in the header, "
              << m.root.frame_count << " played\n"
              << "ActionScript " << (m.as3 ? "3 (scripts not run)" : "1/2") << "\n"
              << "characters " << m.dictionary.size() << "\n"
              << "tags:\n";
    for (const auto& kv : m.tag_counts) {
        const char* note = "";
        switch (swf::tag_support(kv.first)) {
            case swf::TagSupport::Supported: break;
            case swf::TagSupport::Ignored: note = "  (ignored)"; break;
            case swf::TagSupport::Unsupported: note = "  (UNSUPPORTED)"; break;
        }
        std::cout << "  " << swf::tag_name(kv.first) << " [" << kv.first << "]: " << kv.second << note << "\n";
    }
}

// A canonical 44-byte header and the samples, little-endian.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples) {
    // Binary mode matters on Windows, where text mode would turn each byte 0x0A of the samples
    // into two bytes and shift the rest.
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i)));
    };
    auto u16 = [&out](uint32_t v) {
        out.put(char(v));
        out.put(char(v >> 8));
    };
    // Two bytes a sample, with both channels counted in samples.size().
    const uint32_t data = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    // Size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16. Adding a field means
    // changing this and the 36 above.
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(swf::Player::kAudioRate);
    // Bytes per second: two channels of two bytes, so 4 bytes for each step of the rate.
    u32(swf::Player::kAudioRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data);
    // The cast keeps the two's complement bits: -1 becomes 0xFFFF.
    for (int16_t s : samples) u16(uint16_t(s));
    // A stream stays in its failed state, so a failed open shows here without a test of its own.
    return bool(out);
}

// Turns premultiplied 0xAARRGGBB pixels into the straight-alpha RGBA bytes that PNG stores. px
// must hold no more than w * h pixels, because the loop runs over px while the output is sized
// from w and h.
bool write_png(const std::string& path, const std::vector<swf::Pixel>& px, int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); ++i) {
        swf::Pixel p = px[i];
        uint32_t a = p >> 24;
        // Undoes the premultiplication with rounding: channel 64 at alpha 128 gives (64 * 255 +
        // 64) / 128 = 128. The clamp catches a channel larger than its alpha, and alpha 0 gives 0
        // instead of a division by zero.
        auto un = [a](uint32_t c) { return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
        rgba[i * 4 + 0] = un((p >> 16) & 255);
        rgba[i * 4 + 1] = un((p >> 8) & 255);
        rgba[i * 4 + 2] = un(p & 255);
        rgba[i * 4 + 3] = uint8_t(a);
    }
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace

// Returns 2 for a bad command line or code page, 1 when a picture or the sound could not be
// written, otherwise 0.
int main(int argc, char** argv) {
    std::string movie, out_dir = ".", quality, bg, code_page = "CP932", wav;
    std::vector<int> frames;
    // Width 0 means that --size was not given, and the stage decides below.
    int width = 0, height = 0;
    bool info = false, trace = false;
    std::vector<InputEvent> events;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the value of an option. It moves i itself, through the reference capture, so the
        // loop does not read the value again as an argument.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--frames") {
            std::stringstream ss(next());
            std::string item;
            while (std::getline(ss, item, ',')) frames.push_back(std::atoi(item.c_str()));
        } else if (a == "--size") {
            if (std::sscanf(next().c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
                width > kMaxSide || height > kMaxSide) {
                std::cerr << "swf2png: --size wants WxH, each from 1 to " << kMaxSide << "\n";
                return 2;
            }
        } else if (a == "-o") {
            out_dir = next();
        } else if (a == "--quality") {
            quality = next();
        } else if (a == "--bg") {
            bg = next();
        } else if (a == "--codepage") {
            code_page = next();
        } else if (a == "--info") {
            info = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--audio") {
            wav = next();
        } else if (a == "--click" || a == "--move" || a == "--key") {
            InputEvent e;
            auto kind = a == "--click" ? InputEvent::Click : a == "--move" ? InputEvent::Move : InputEvent::Key;
            if (!parse_event(kind, next(), &e)) {
                std::cerr << "swf2png: " << a << " wants " << (kind == InputEvent::Key ? "K@FRAME" : "X,Y@FRAME") << "\n";
                return 2;
            }
            events.push_back(e);
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (movie.empty() && a[0] != '-') {
            // The first bare argument is the movie; a second one, or an unknown option, falls
            // through to the usage text.
            movie = a;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (movie.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<uint8_t> bytes = read_file(movie);
    native::Hosts hosts(code_page);
    if (!hosts.code_page.ok()) {
        std::cerr << "swf2png: unknown code page " << code_page << "\n";
        return 2;
    }
    if (info) {
        print_info(bytes, hosts.code_page);
        // --info by itself stops here; together with --trace, --frames or --audio the movie is
        // played as well.
        if (!trace && frames.empty() && wav.empty()) return 0;
    }
    // Hosts, files and handlers are set before load_memory, because the loop below takes frame 1
    // as loading left it, without an advance.
    swf::Player player;
    hosts.attach(player);
    native::LocalFiles files = native::LocalFiles::beside(movie);
    player.set_local_files(&files);
    if (trace) player.set_trace_handler([](const std::string& s) { std::cout << s << "\n"; });
    // As in the standalone player, fscommand("quit") ends the movie: it stays as it is.
    bool quit = false;
    player.set_fscommand_handler([&quit](const std::string& command, const std::string&) {
        // The |= makes this a latch: a later command cannot clear it.
        quit |= command == "quit";
    });
    if (!quality.empty() && !player.set_quality_text(quality)) std::cerr << "swf2png: unknown quality " << quality << "\n";
    if (!bg.empty() && !player.set_background_text(bg)) std::cerr << "swf2png: bad colour " << bg << "\n";
    if (!player.load_memory(bytes.data(), bytes.size())) std::cerr << "swf2png: " << movie << ": not a readable movie\n";
    // With --trace or --audio and no --frames the list stays empty, so the movie plays and no
    // picture is written.
    if (frames.empty() && !trace && wav.empty()) frames.push_back(1);
    if (width == 0) {
        // A stage may claim up to 2^26 pixels a side: keep its shape, not its size.
        double w = std::max(1, player.stage_width_twips() / 20), h = std::max(1, player.stage_height_twips() / 20);
        // The min with 1.0 means that small stages are not enlarged. A stage of 8192 x 2048 gets s
        // = 0.5 and becomes 4096 x 1024.
        double s = std::min(1.0, kMaxDefaultSide / std::max(w, h));
        // A very long, thin stage could round to 0 on its short side; the max keeps one pixel.
        width = std::max(1, int(w * s + 0.5));
        height = std::max(1, int(h * s + 0.5));
    }
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string base = movie.substr(movie.find_last_of("/\\") + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".swf") == 0) base.resize(base.size() - 4);
    int last = 1;
    for (int f : frames) last = std::max(last, f);
    // Without a list of frames the main timeline is played through once.
    if ((trace || !wav.empty()) && frames.empty()) last = std::max(1, player.frame_count());
    // An event past the last wanted frame lengthens the run, so that it is still delivered.
    for (const InputEvent& e : events) last = std::max(last, e.frame);
    std::vector<int16_t> sound;
    // Stage pixels to image pixels: the player fits the stage, centred.
    double sw = std::max(1, player.stage_width_twips()) / 20.0, sh = std::max(1, player.stage_height_twips()) / 20.0;
    double fit = std::min(width / sw, height / sh);
    // Half the unused space is the margin. A 640 x 480 stage in a 1280 x 1000 image has fit 2 and
    // a margin of 20 above, so stage y 10 lands on 40.
    auto to_image = [&](float v, double stage, int size) { return int(std::lround((size - stage * fit) / 2 + v * fit)); };
    std::vector<swf::Pixel> px(size_t(width) * size_t(height));
    std::error_code made;  // a folder that cannot be made shows as "cannot write" below
    if (!frames.empty()) std::filesystem::create_directories(out_dir, made);
    int status = 0;
    // The player reads mouse positions in the pixels of its last picture.
    if (!events.empty()) player.render(px.data(), width, height, width);
    // Order within a frame: advance, sound, input, picture. An event therefore shows in the
    // picture of its own frame. After a quit the movie no longer advances, but sound and pictures
    // are still taken up to the last frame.
    for (int shown = 1; shown <= last; ++shown) {
        if (shown > 1 && !quit) player.advance();
        if (!wav.empty()) player.mix_tick_audio(&sound);
        // Events of the same frame are sent in command-line order, so a --move before a --key
        // takes effect first.
        for (const InputEvent& e : events) {
            if (e.frame != shown) continue;
            int x = to_image(e.x, sw, width), y = to_image(e.y, sh, height);
            switch (e.kind) {
                case InputEvent::Move: player.mouse_move(x, y); break;
                case InputEvent::Click:
                    // The pointer is moved first so that the press comes with the mouse already
                    // over its target.
                    player.mouse_move(x, y);
                    player.mouse_down(x, y);
                    player.mouse_up(x, y);
                    break;
                case InputEvent::Key:
                    player.key_down(e.code, e.ascii);
                    player.key_up(e.code, e.ascii);
                    break;
            }
        }
        bool wanted = false;
        // The order of the list does not matter, and a frame listed twice is written once.
        for (int f : frames) wanted |= f == shown;
        if (!wanted) continue;
        player.render(px.data(), width, height, width);
        std::string path = out_dir + "/" + base + "-" + std::to_string(shown) + ".png";
        if (!write_png(path, px, width, height)) {
            std::cerr << "swf2png: cannot write " << path << "\n";
            // The run goes on, so one failed picture does not cost the others or the sound.
            status = 1;
        }
    }
    if (!wav.empty() && !write_wav(wav, sound)) {
        std::cerr << "swf2png: cannot write " << wav << "\n";
        status = 1;
    }
    return status;
}
