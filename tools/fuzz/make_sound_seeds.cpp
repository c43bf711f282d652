// Writes small movies full of sound tags into a folder, as fuzzing seeds:
// event sounds in every codec with every kind of sound info, stream sound
// on the main timeline and in a sprite, and a script that drives a Sound.
//
//   make_sound_seeds <folder> <an MP3 file>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sounds.h"

using namespace swfw;

namespace {

void save(const std::string& path, const MovieWriter& m) {
    std::vector<uint8_t> b = m.finish(false);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string dir = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto frames = mp3_frames(mp3);
    if (frames.size() > 12) frames.resize(12);
    const std::vector<int16_t> tone = sine(440, 11025, 2000, 2, 9000, 660);

    // Event sounds: each codec, each field of the sound info.
    MovieWriter events(8, 40, 30, 12);
    define_sound(events, 1, {0, 1, true, true}, 2000, pcm16(tone));
    define_sound(events, 2, {3, 0, false, false}, 1000, pcm8(std::vector<int16_t>(tone.begin(), tone.begin() + 1000)));
    define_sound(events, 3, {1, 1, true, true}, 2000, adpcm(tone, 2, 3));
    define_sound(events, 4, {2, 2, true, false}, 6912, mp3_sound(frames, 529));
    define_sound(events, 5, {6, 1, true, false}, 512, std::vector<uint8_t>(64, 0x5A));
    export_asset(events, 4, "mp3");
    SoundInfo info;
    info.in = 100;
    info.out = 3000;
    info.loops = 3;
    info.envelope = {{0, 32768, 0}, {2000, 0, 32768}, {1000, 16000, 16000}};
    start_sound(events, 1, info);
    start_sound(events, 2);
    SoundInfo once;
    once.no_multiple = true;
    start_sound(events, 3, once);
    start_sound(events, 4);
    start_sound(events, 5);
    start_sound2(events, "mp3", once);
    events.show_frame();
    SoundInfo stop;
    stop.stop = true;
    start_sound(events, 1, stop);
    events.show_frame();
    save(dir + "/sound-events.swf", events);

    // Stream sound: ADPCM on the main timeline, MP3 in a sprite.
    MovieWriter streams(8, 40, 30, 12);
    Timeline sprite;
    stream_head(sprite, {2, 2, true, false}, 1837);
    for (const auto& b : mp3_stream_blocks(frames, 22050, 12)) {
        stream_block(sprite, b);
        sprite.show_frame();
    }
    streams.define_sprite(1, sprite);
    streams.place(1, 1);
    stream_head(streams, {1, 1, true, false}, 919);
    for (int f = 0; f < 4; ++f) {
        stream_block(streams, adpcm(std::vector<int16_t>(tone.begin() + f * 400, tone.begin() + f * 400 + 400), 1, 5));
        if (f == 2) streams.action(Actions().goto_frame(0).play());
        streams.show_frame();
    }
    save(dir + "/sound-streams.swf", streams);

    // A script: Sound with a clip, attachSound, start, transforms, stop.
    MovieWriter script(8, 40, 30, 12);
    define_sound(script, 1, {3, 1, true, false}, 1000, pcm16(std::vector<int16_t>(tone.begin(), tone.begin() + 1000)));
    export_asset(script, 1, "tone");
    Actions a;
    a.push("s").push(0).push("Sound").op(0x40).op(0x3C);
    a.push("tone").push(1).push("s").op(0x1C).push("attachSound").op(0x52).op(0x17);
    a.push(2).push(0.5).push(2).push("s").op(0x1C).push("start").op(0x52).op(0x17);
    a.push(-70).push(1).push("s").op(0x1C).push("setPan").op(0x52).op(0x17);
    a.push(0).push("s").op(0x1C).push("getPosition").op(0x52).op(0x26);
    script.action(a);
    script.show_frame();
    script.action(Actions().op(0x09));
    script.show_frame();
    save(dir + "/sound-script.swf", script);
    return 0;
}
