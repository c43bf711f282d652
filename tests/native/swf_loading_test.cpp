// Loading local files by script: which names may be read, movies into
// clips and levels, MovieClipLoader's events, variables and LoadVars, and
// the code page of loaded text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "native/code_page.h"
#include "native/local_files.h"
#include "swf/display/local_files.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"
#include "swf_support.h"

using namespace swfw;
using namespace swftest;
namespace fs = std::filesystem;

namespace {

TEST(SwfLoading, OnlyNamesBelowTheFolderAreLocal) {
    struct Case {
        const char* url;
        const char* name;  // nullptr: refused
    } cases[] = {
        {"child.swf", "child.swf"},
        {"sub/child.swf", "sub/child.swf"},
        {"sub\\child.swf", "sub/child.swf"},
        {"./sub//child.swf", "sub/child.swf"},
        {"file:child.swf", "child.swf"},
        {"FILE:sub/child.swf", "sub/child.swf"},
        {"child.swf?a=1&b=2", "child.swf"},
        {"child.swf#top", "child.swf"},
        {"\xE7\x89\x87.txt", "\xE7\x89\x87.txt"},
        {"../child.swf", nullptr},
        {"sub/../../child.swf", nullptr},
        {"sub/..\\..\\child.swf", nullptr},
        {".../child.swf", nullptr},  // Windows drops trailing dots: ".." again
        {".. /child.swf", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\child.swf", nullptr},
        {"C:\\child.swf", nullptr},
        {"c:child.swf", nullptr},
        {"file:///etc/passwd", nullptr},
        {"file://server/child.swf", nullptr},
        {"http://example.com/child.swf", nullptr},
        {"https://example.com/child.swf", nullptr},
        {"ftp://example.com/child.swf", nullptr},
        {"javascript:alert(1)", nullptr},
        {"CON", nullptr},
        {"nul.txt", nullptr},
        {"sub/com1.swf", nullptr},
        {"LPT9", nullptr},
        {"aux .txt", nullptr},
        {"child.swf:stream", nullptr},
        {"a|b.txt", nullptr},
        {"a\x01.txt", nullptr},
        {"", nullptr},
        {"?a=1", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        bool ok = swf::local_name(c.url, &name);
        EXPECT_EQ(ok, c.name != nullptr) << c.url;
        if (ok && c.name) EXPECT_EQ(name, c.name) << c.url;
    }
}

// A folder of files that the movies load, removed afterwards.
class Folder {
public:
    Folder() {
        char tmpl[] = "/tmp/swf_loading_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~Folder() { fs::remove_all(path_); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        fs::create_directories(fs::path(path_ + "/" + name).parent_path());
        std::ofstream(path_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) const {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// object.name = function(params) { code }
Actions& handler(Actions& a, const std::string& object, const std::string& name,
                 const std::vector<std::string>& params, const Actions& code) {
    a.push(object).op(0x1C).push(name);
    return anonymous_function(a, params, code).op(0x4F);
}

// GetURL2: loadMovie, loadMovieNum, loadVariablesNum and their unload forms.
Actions& get_url2(Actions& a, const std::string& url, const std::string& target, uint8_t flags) {
    return a.push(url).push(target).op(0x9A, {flags});
}

// trace(prefix + expression), the expression a variable or path.
Actions& trace_with(Actions& a, const std::string& prefix, const std::string& var) {
    return a.push(prefix).push(var).op(0x1C).op(0x47).trace();
}

// A movie that traces "child <its path>" on its first frame and shows a
// red square over the stage's top left corner.
std::vector<uint8_t> child_movie() {
    MovieWriter m(8, 100, 100, 30);
    m.define_shape(1, rect_shape(0, 0, 20, 20, solid(255, 0, 0)));
    Place p;
    p.depth = 1;
    p.id = 1;
    m.place(p);
    Actions a;
    trace_with(a, "child ", "this");
    m.action(a);
    m.show_frame();
    m.show_frame();
    return m.finish(false);
}

struct Played {
    std::vector<std::string> trace;
    Frame last;
};

// Plays a movie from `folder` for `frames` frames with the native hosts'
// local files, code page and fonts.
Played play(const Folder& folder, MovieWriter& m, int frames) {
    native::LocalFiles files(folder.path());
    native::CodePage cp932("CP932");
    swf::Player p;
    p.set_local_files(&files);
    p.set_code_page(&cp932);
    Played r;
    p.set_trace_handler([&r](const std::string& s) { r.trace.push_back(s); });
    load(p, m.finish(false));
    for (int i = 1; i < frames; ++i) p.advance();
    r.last = render(p, 100, 100);
    return r;
}

using Lines = std::vector<std::string>;

// A MovieClipLoader loads a url into an empty clip and tells which of its
// events came; the loaded movie's first frame runs before onLoadInit.
TEST(SwfLoading, MovieClipLoaderLoadsLocalMoviesOnly) {
    Folder folder;
    folder.write("child.swf", child_movie());
    folder.write("sub/child.swf", child_movie());
    folder.write("note.txt", "not a movie");
    struct Case {
        const char* url;
        Lines traced;
    } cases[] = {
        {"child.swf", {"true", "start", "complete", "child _level0.mc", "init _level0.mc"}},
        {"sub/child.swf?x=1", {"true", "start", "complete", "child _level0.mc", "init _level0.mc"}},
        {"note.txt", {"true", "start", "complete", "init _level0.mc"}},
        {"missing.swf", {"true", "error URLNotFound"}},
        {"../child.swf", {"true", "error URLNotFound"}},
        {"http://example.com/child.swf", {"true", "error URLNotFound"}},
        {"C:\\child.swf", {"true", "error URLNotFound"}},
    };
    for (const Case& c : cases) {
        MovieWriter m(8, 100, 100, 30);
        Actions a;
        a.push(1).push("mc").push(2).push("_root").op(0x1C).push("createEmptyMovieClip").op(0x52).op(0x17);
        a.push("l").push(0).push("MovieClipLoader").op(0x40).op(0x1D);
        handler(a, "l", "onLoadStart", {}, Actions().push("start").trace());
        handler(a, "l", "onLoadComplete", {}, Actions().push("complete").trace());
        Actions init, error;
        handler(a, "l", "onLoadInit", {"t"}, trace_with(init, "init ", "t"));
        handler(a, "l", "onLoadError", {"t", "e"}, trace_with(error, "error ", "e"));
        a.push("mc").push(c.url).push(2).push("l").op(0x1C).push("loadClip").op(0x52).trace();
        m.action(a);
        m.show_frame();
        m.show_frame();
        Played r = play(folder, m, 2);
        EXPECT_EQ(r.trace, c.traced) << c.url;
    }
}

// A picture file loads as a bitmap at the clip's top left, one screen
// pixel to an image pixel, and the clip takes its size.
TEST(SwfLoading, PictureFilesShowInTheirClips) {
    std::vector<uint8_t> red(40 * 20 * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    std::vector<uint8_t> png;
    stbi_write_png_to_func([](void* ctx, void* d, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
    }, &png, 40, 20, 3, red.data(), 40 * 3);
    Folder folder;
    folder.write("red.png", png);
    MovieWriter m(8, 100, 100, 30);
    Actions a;
    a.push(1).push("mc").push(2).push("_root").op(0x1C).push("createEmptyMovieClip").op(0x52).op(0x17);
    a.push("mc").op(0x1C).push("_x").push(10).op(0x4F);
    a.push("mc").op(0x1C).push("_y").push(30).op(0x4F);
    a.push("l").push(0).push("MovieClipLoader").op(0x40).op(0x1D);
    Actions init;
    init.push("t").op(0x1C).push("_width").op(0x4E).push(" ").op(0x47);
    init.push("t").op(0x1C).push("_height").op(0x4E).op(0x47).trace();
    handler(a, "l", "onLoadInit", {"t"}, init);
    a.push("mc").push("red.png").push(2).push("l").op(0x1C).push("loadClip").op(0x52).op(0x17);
    m.action(a);
    m.show_frame();
    m.show_frame();
    Played r = play(folder, m, 2);
    EXPECT_EQ(r.trace, Lines{"40 20"});
    EXPECT_TRUE(r.last.near(11, 31, 255, 0, 0));
    EXPECT_TRUE(r.last.near(48, 48, 255, 0, 0));
    EXPECT_TRUE(r.last.near(8, 40, 255, 255, 255));
    EXPECT_TRUE(r.last.near(52, 40, 255, 255, 255));
    EXPECT_TRUE(r.last.near(20, 52, 255, 255, 255));
}

// ImportAssets takes sprites another local file exports: placed by the id
// the importer gives them, or attached by the imported name, they draw and
// run with their own file's characters. A file that cannot be read leaves
// the ids empty.
TEST(SwfLoading, ImportedSpritesPlayFromTheirLibrary) {
    MovieWriter lib(5, 100, 100, 30);
    lib.define_shape(7, rect_shape(0, 0, 20, 20, solid(0, 0, 255)));
    Timeline sprite;
    sprite.place(1, 7);
    sprite.action(Actions().push("lib ").push("_name").op(0x1C).op(0x47).trace());
    sprite.show_frame();
    lib.define_sprite(8, sprite);
    export_asset(lib, 8, "box");
    lib.show_frame();
    Folder folder;
    folder.write("lib.swf", lib.finish(false));
    for (const char* url : {"lib.swf", "missing.swf"}) {
        MovieWriter m(8, 100, 100, 30);
        Buffer imports;
        imports.str(url);
        imports.u16(1);
        imports.u16(3);
        imports.str("box");
        m.tag(57, imports);
        m.place(named_place(3, "placed"));
        Actions a;
        a.push(5).push("attached").push("box").push(3).push("_root").op(0x1C).push("attachMovie").op(0x52).op(0x17);
        a.push("attached").op(0x1C).push("_x").push(50).op(0x4F);
        m.action(a.stop());
        m.show_frame();
        Played r = play(folder, m, 2);
        bool found = std::string(url) == "lib.swf";
        Lines traced = found ? Lines{"lib placed", "lib attached"} : Lines{};
        EXPECT_EQ(r.trace, traced) << url;
        EXPECT_TRUE(found ? r.last.near(10, 10, 0, 0, 255) : r.last.near(10, 10, 255, 255, 255)) << url;
        EXPECT_TRUE(found ? r.last.near(60, 10, 0, 0, 255) : r.last.near(60, 10, 255, 255, 255)) << url;
    }
}

// loadMovieNum puts a movie on a level above the main one, where it plays
// and is drawn; unloadMovieNum takes it away at the next frame.
TEST(SwfLoading, LevelsLoadDrawAndUnload) {
    Folder folder;
    folder.write("child.swf", child_movie());
    MovieWriter m(8, 100, 100, 12);
    Actions first;
    trace_with(first, "before ", "_level1");
    get_url2(first, "child.swf", "_level1", 0);
    m.action(first);
    m.show_frame();
    Actions second;
    trace_with(second, "loaded ", "_level1");
    second.stop();
    m.action(second);
    m.show_frame();

    Played shown = play(folder, m, 2);
    EXPECT_EQ(shown.trace, (Lines{"before undefined", "child _level1", "loaded _level1"}));
    EXPECT_TRUE(shown.last.near(5, 5, 255, 0, 0));
    EXPECT_TRUE(shown.last.near(50, 50, 255, 255, 255));

    MovieWriter m2(8, 100, 100, 12);
    m2.action(Actions(first));
    m2.show_frame();
    Actions unload;
    get_url2(unload, "", "_level1", 0);
    trace_with(unload, "asked ", "_level1");
    m2.action(unload);
    m2.show_frame();
    Actions third;
    trace_with(third, "gone ", "_level1");
    third.stop();
    m2.action(third);
    m2.show_frame();
    Played gone = play(folder, m2, 3);
    EXPECT_EQ(gone.trace, (Lines{"before undefined", "child _level1", "asked _level1", "gone undefined"}));
    EXPECT_TRUE(gone.last.near(5, 5, 255, 255, 255));
}

// unloadMovie on a clip empties it at the next frame; first the clip
// hears onUnload, and stays.
TEST(SwfLoading, AClipHearsItsMovieUnloaded) {
    Folder folder;
    folder.write("child.swf", child_movie());
    MovieWriter m(8, 100, 100, 12);
    Actions first = Actions().push(1).push("c").push(2).push("this").op(0x1C).push("createEmptyMovieClip").op(0x52);
    get_url2(first.op(0x17), "child.swf", "c", 64);
    m.action(first);
    m.show_frame();
    Actions second, said;
    handler(second, "c", "onUnload", {}, trace_with(said, "unloaded ", "this"));
    get_url2(second, "", "c", 64);
    m.action(second);
    m.show_frame();
    Actions third;
    trace_with(third, "after ", "c");
    m.action(third.stop());
    m.show_frame();
    EXPECT_EQ(play(folder, m, 3).trace, (Lines{"child _level0.c", "unloaded _level0.c", "after _level0.c"}));
}

// Text read by script is handed over, not kept: reading it again and
// again leaves the budget for movies as it was.
TEST(SwfLoading, PolledTextLeavesTheLoadBudget) {
    Folder folder;
    folder.write("big.txt", std::string(2 << 20, 'a'));  // 40 reads: more than the budget
    folder.write("child.swf", child_movie());
    MovieWriter m(8, 100, 100, 12);
    Actions a;
    for (int i = 0; i < 40; ++i) get_url2(a, "big.txt", "_level0", 0x80);
    get_url2(a, "child.swf", "_level1", 0);
    m.action(a);
    m.show_frame();
    m.action(Actions().stop());
    m.show_frame();
    EXPECT_EQ(play(folder, m, 2).trace, Lines{"child _level1"});
}

// Loaded text is UTF-8 unless System.useCodepage asks for the system's code
// page; a byte order mark always means UTF-8. Escapes stand for bytes of
// the same encoding.
TEST(SwfLoading, LoadedVariablesFollowTheCodePageSetting) {
    const std::string kKatakana = "\xE7\x89\x87\xE4\xBB\xAE\xE5\x90\x8D";  // 片仮名
    struct Case {
        bool use_codepage;
        std::string file;
        std::string traced;
    } cases[] = {
        {false, "v=%E7%89%87" "\xE4\xBB\xAE\xE5\x90\x8D&w=a+b", "v " + kKatakana + " a b"},
        {true, "v=\x95\xD0\x89\xBC%96%BC&w=a+b", "v " + kKatakana + " a b"},
        {true, "\xEF\xBB\xBFv=" + kKatakana + "&w=a+b", "v " + kKatakana + " a b"},
        {false, "w=x&v", "v undefined x"},
    };
    for (const Case& c : cases) {
        Folder folder;
        folder.write("vars.txt", c.file);
        MovieWriter m(8, 100, 100, 12);
        Actions first;
        if (c.use_codepage) first.push("System").op(0x1C).push("useCodepage").push(1).op(0x12).op(0x12).op(0x4F);
        get_url2(first, "vars.txt", "_level0", 0x80);
        m.action(first);
        m.show_frame();
        Actions second;
        second.push("v ").push("v").op(0x1C).op(0x47).push(" ").op(0x47).push("w").op(0x1C).op(0x47).trace();
        m.action(second);
        m.show_frame();
        Played r = play(folder, m, 2);
        EXPECT_EQ(r.trace, Lines{c.traced}) << c.file;
    }
}

// LoadVars and XML load and sendAndLoad read local files only; onLoad says
// whether the text came (an empty file counts as none), and the byte
// counts are the file's size. The text goes through the object's decode.
TEST(SwfLoading, LoadVarsAndXmlLoadLocalText) {
    Folder folder;
    folder.write("vars.txt", "a=1&b=two");
    folder.write("empty.txt", "");
    folder.write("doc.xml", "<a>two</a>");
    struct Case {
        const char* kind;
        const char* method;
        const char* url;
        const char* shown;  // the member that shows what came
        Lines traced;
        bool own_decode = false;  // lv.decode = function (s) { trace("decode " + s); }
    } cases[] = {
        {"LoadVars", "load", "vars.txt", "b", {"true 0", "onLoad true 9/9", "two"}},
        {"LoadVars", "sendAndLoad", "vars.txt", "b", {"true 0", "onLoad true 9/9", "two"}},
        {"LoadVars", "load", "missing.txt", "b", {"true 0", "onLoad false 0/undefined", "undefined"}},
        {"LoadVars", "load", "empty.txt", "b", {"true 0", "onLoad false 0/0", "undefined"}},
        {"LoadVars", "load", "vars.txt", "b", {"true 0", "decode a=1&b=two", "onLoad true 9/9", "undefined"}, true},
        {"LoadVars", "load", "../vars.txt", "b", {"true 0", "onLoad false 0/undefined", "undefined"}},
        {"LoadVars", "load", "http://example.com/vars.txt", "b", {"true 0", "onLoad false 0/undefined", "undefined"}},
        {"XML", "load", "doc.xml", "firstChild", {"true 0", "onLoad true 10/10", "<a>two</a>"}},
        {"XML", "sendAndLoad", "doc.xml", "firstChild", {"true 0", "onLoad true 10/10", "<a>two</a>"}},
        {"XML", "load", "missing.xml", "firstChild", {"true 0", "onLoad false 0/undefined", "null"}},
    };
    for (const Case& c : cases) {
        MovieWriter m(8, 100, 100, 12);
        Actions a;
        a.push("lv").push(0).push(c.kind).op(0x40).op(0x1D);
        auto bytes = [](Actions& x, const char* object) -> Actions& {
            x.push(0).push(object).op(0x1C).push("getBytesLoaded").op(0x52).op(0x47);
            return x;
        };
        Actions on_load;
        on_load.push("onLoad ").push("ok").op(0x1C).op(0x47).push(" ").op(0x47);
        bytes(on_load, "this").push("/").op(0x47);
        on_load.push(0).push("this").op(0x1C).push("getBytesTotal").op(0x52).op(0x47).trace();
        on_load.push("this").op(0x1C).push(c.shown).op(0x4E).trace();
        handler(a, "lv", "onLoad", {"ok"}, on_load);
        if (c.own_decode) handler(a, "lv", "decode", {"s"}, Actions().push("decode ").push("s").op(0x1C).op(0x47).trace());
        if (std::string(c.method) == "load") a.push(c.url).push(1);
        else a.push("lv").op(0x1C).push(c.url).push(2);
        a.push("lv").op(0x1C).push(c.method).op(0x52).push(" ").op(0x47);
        bytes(a, "lv").trace();
        m.action(a);
        m.show_frame();
        m.show_frame();
        Played r = play(folder, m, 2);
        EXPECT_EQ(r.trace, c.traced) << c.kind << "." << c.method << " " << c.url;
    }
}

}  // namespace
