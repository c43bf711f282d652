// TextField and TextFormat: text fields as scripts see them (their text,
// HTML, formats, settings, scrolling and placement), fields made with
// MovieClip.createTextField, and the TextFormat objects that carry
// formats in and out.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "swf/avm1/builtins.h"
#include "swf/avm1/interp.h"
#include "swf/display/bounds.h"
#include "swf/display/movie.h"
#include "swf/text/code_page.h"

namespace swf {
namespace avm1 {

// Exposes text fields to scripts and converts formats between TextFormat objects and a field's own
// character formats. A field is reached from a script value through a weak reference and placed
// through its parent's object list, so either lookup can come back empty and is tested before use.
// Reads and writes of settings meet in get_field_property and set_field_property, with lengths
// held in twips and shown as pixels. Text edits made by scripts end in text_changed, which writes
// the text to the bound variable, and follow_variable brings the variable's changes back. For html
// fields the text travels as markup built by HtmlWriter. Format objects keep converted values of
// their own, which apply_format reads back when they are put on text.
DisplayObject* display_of(const text::TextField& f) {
    auto p = f.parent.lock();
    if (!p) return nullptr;
    for (auto& kv : p->objects)
        if (kv.second.field.get() == &f) return &kv.second;
    return nullptr;
}

// Gives null for anything that is not an object and for an object whose field has gone, so callers
// test the result. The shared pointer returned keeps the field alive while a method works on it.
std::shared_ptr<text::TextField> field_of(const Value& v) {
    return v.type == Value::Obj && v.obj ? v.obj->field.lock() : nullptr;
}

namespace {

using text::Align;
using text::TextField;
using text::TextFormat;

const char* align_name(Align a) {
    return a == Align::Right ? "right" : a == Align::Center ? "center" : a == Align::Justify ? "justify" : "left";
}

// The TextFormat properties, in the order the constructor takes the first thirteen.
const char* const kFormatNames[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
                                    "leftMargin", "rightMargin", "indent", "leading", "blockIndent", "bullet",
                                    "tabStops", "letterSpacing", "kerning"};

// The case numbers are positions in kFormatNames and must move together with it. Tab stops come
// back as a new array on each call, so two results for that property can't be compared as values.
Value format_value(Vm& vm, const TextFormat& f, int i) {
    switch (i) {
        case 0: return Value::string(f.font);
        case 1: return Value::number(f.size);
        case 2: return Value::number(f.color);
        case 3: return Value::boolean(f.bold);
        case 4: return Value::boolean(f.italic);
        case 5: return Value::boolean(f.underline);
        case 6: return Value::string(f.url);
        case 7: return Value::string(f.target);
        case 8: return Value::string(align_name(f.align));
        case 9: return Value::number(f.left_margin);
        case 10: return Value::number(f.right_margin);
        case 11: return Value::number(f.indent);
        case 12: return Value::number(f.leading);
        case 13: return Value::number(f.block_indent);
        case 14: return Value::boolean(f.bullet);
        case 15: {
            Args stops;
            for (float s : f.tab_stops) stops.push_back(Value::number(s));
            return Value::object(vm.new_array(stops));
        }
        case 16: return Value::number(f.letter_spacing);
        default: return Value::boolean(f.kerning);
    }
}

// Sets what a TextFormat object names (null and undefined leave a property).
void apply_format(Vm& vm, const Value& tf, TextFormat* f) {
    // The count has to match kFormatNames, as do the two other places that run to 18. Properties
    // are read by name, so a plain object with a few matching members works as well as a
    // TextFormat.
    for (int i = 0; i < 18; ++i) {
        Value v = vm.get_member(tf, kFormatNames[i]);
        if (v.type == Value::Undefined || v.type == Value::Null) continue;
        // Both conversions are made before the property is looked at, so a font name is turned
        // into a number too and that number goes unused.
        double n = vm.to_num(v);
        bool b = to_boolean(v, vm.version());
        // NaN and infinities leave the old setting, and other numbers are held within 10000 either
        // way: 25000 becomes 10000.
        auto px = [&](float* out) {
            if (std::isfinite(n)) *out = float(std::max(-10000.0, std::min(10000.0, n)));
        };
        switch (i) {
            case 0: f->font = vm.to_string(v); break;
            // Sizes stop at zero, so -5 passes the clamp as -5 and is then stored as 0.
            case 1: px(&f->size); f->size = std::max(0.f, f->size); break;
            // Only the low 24 bits are kept, so -1 becomes 0xFFFFFF.
            case 2: f->color = uint32_t(to_int32(n)) & 0xFFFFFF; break;
            case 3: f->bold = b; break;
            case 4: f->italic = b; break;
            case 5: f->underline = b; break;
            case 6: f->url = vm.to_string(v); break;
            case 7: f->target = vm.to_string(v); break;
            case 8: {
                std::string a = lower(vm.to_string(v));
                // A name that is none of the four leaves the alignment as it was.
                f->align = a == "right" ? Align::Right : a == "center" ? Align::Center
                           : a == "justify" ? Align::Justify : a == "left" ? Align::Left : f->align;
                break;
            }
            case 9: px(&f->left_margin); break;
            case 10: px(&f->right_margin); break;
            case 11: px(&f->indent); break;
            case 12: px(&f->leading); break;
            case 13: px(&f->block_indent); break;
            case 14: f->bullet = b; break;
            case 15:
                // The list is replaced as a whole, not merged. A value that array_of finds no
                // array in leaves the old stops in place.
                if (Object* a = array_of(v)) {
                    f->tab_stops.clear();
                    for (const Value& s : elements_of(vm, a)) f->tab_stops.push_back(float(vm.to_num(s)));
                }
                break;
            case 16: px(&f->letter_spacing); break;
            default: f->kerning = b; break;
        }
    }
}

// What a TextFormat object holds: each property as the player keeps it,
// converted when set; one never set (or set to null) reads as null.
struct FormatData : NativeData {
    Value values[18];  // undefined: not set
    std::string display = "block";
    // Of the values stored here only tabStops can be an object, an array. A new member that refers
    // to an object would have to be handed out here too.
    void visit(std::vector<Object*>& out) const override {
        for (const Value& v : values)
            if (v.type == Value::Obj) out.push_back(v.obj);
    }
};

// Attaches the data at the first write or construction and leaves other data already on the object
// alone. Callers test for null. Getters use data_of instead, so that merely reading a property
// attaches nothing.
FormatData* format_data(const Value& self) {
    if (self.type != Value::Obj) return nullptr;
    if (!self.obj->data) give_data(self.obj, std::make_unique<FormatData>());
    return data_of<FormatData>(self);
}

// Whole pixels: to nearest, halves to even; NaN and what is out of range
// become the lowest 32-bit integer.
double whole(double d) {
    // The test is written as a negation because each comparison with NaN is false, which sends NaN
    // to the lowest integer as well. Within range, 2.5 gives 2 and 3.5 gives 4 in the default
    // rounding mode.
    if (!(d >= -2147483648.0 && d < 2147483648.0)) return -2147483648.0;
    return std::nearbyint(d);
}

// `constructing`: the constructor's arguments cut whole pixels toward zero
// and keep negative margins.
Value convert_format_value(Vm& vm, int i, const Value& v, const Value& old, bool constructing = false) {
    // The number is worked out only in the cases that ask for it, since converting an object can
    // run script code.
    auto num = [&]() { return vm.to_num(v); };
    bool pixels = i == 1 || (i >= 9 && i <= 13);
    // This comes before the switch so that neither the rounding nor the margin rule below applies.
    // A size of 12.9 gives 12 here but 13 when set later, and a leftMargin of -2.7 gives -2 here
    // but 0 when set later.
    if (constructing && pixels) return Value::number(to_int32(num()));
    switch (i) {
        case 0: {  // a font name keeps its first 64 characters
            // The cut is made on code points, not on UTF-8 bytes, so it can't split a character.
            std::u32string s = text::utf8_to_u32(vm.to_string(v));
            return Value::string(text::u32_to_utf8(s.substr(0, 64)));
        }
        case 2: {  // an unsigned 32-bit colour, fractions cut off
            double n = num();
            if (!std::isfinite(n)) return Value::number(0);
            // fmod keeps the sign of its first operand, so a negative result is moved up by 2 to
            // the 32nd: -1 becomes 4294967295. The object keeps all 32 bits, and apply_format
            // takes the low 24 when the colour is put on text.
            double c = std::fmod(std::trunc(n), 4294967296.0);
            return Value::number(c < 0 ? c + 4294967296.0 : c);
        }
        case 3: case 4: case 5: case 14: case 17: return Value::boolean(to_boolean(v, vm.version()));
        case 6: case 7: return Value::string(vm.to_string(v));
        case 8: {
            std::string a = lower(vm.to_string(v));
            bool known = a == "left" || a == "center" || a == "right" || a == "justify";
            // An unknown name keeps the earlier value. The constructor passes an undefined one, so
            // there a wrong name leaves align unset.
            return known ? Value::string(a) : old;
        }
        case 9: case 10: {  // margins are never negative
            // The comparison is false for NaN, so both NaN and negative margins become 0.
            double n = num();
            return Value::number(whole(n > 0 ? n : 0));
        }
        case 15: {  // an array or anything with a length and elements
            if (v.type != Value::Obj) return old;
            Args stops;
            for (const Value& e : elements_of(vm, v.obj)) stops.push_back(Value::number(whole(vm.to_num(e))));
            return Value::object(vm.new_array(stops));
        }
        case 16: return Value::number(num());
        default: return Value::number(whole(num()));  // size, indent, leading, blockIndent
    }
}

template <int I>
Value get_format_value(Vm&, const Value& self, Args&) {
    // An object with no format data, such as the prototype itself, reads as undefined, while one
    // that has the data but not this property reads as null.
    FormatData* d = data_of<FormatData>(self);
    if (!d) return Value();
    return d->values[I].type == Value::Undefined ? Value::null() : d->values[I];
}

template <int I>
Value set_format_value(Vm& vm, const Value& self, Args& a) {
    FormatData* d = format_data(self);
    if (!d) return Value();
    Value v = arg(a, 0);
    // align keeps its value for anything but an alignment's name, null too.
    bool unset = (v.type == Value::Undefined || v.type == Value::Null) && I != 8;
    Value next = unset ? Value() : convert_format_value(vm, I, v, d->values[I]);
    if ((d = data_of<FormatData>(self))) d->values[I] = next;  // conversions run scripts
    return Value();
}

Value get_display(Vm&, const Value& self, Args&) {
    FormatData* d = data_of<FormatData>(self);
    return d ? Value::string(d->display) : Value();
}

// "inline" and "none" as written; anything else is "block".
Value set_display(Vm& vm, const Value& self, Args& a) {
    // Only a real string is looked at, and its case counts: a number or "Inline" gives "block".
    std::string s = arg(a, 0).type == Value::String ? vm.to_string(arg(a, 0)) : "";
    if (FormatData* d = format_data(self)) d->display = s == "inline" || s == "none" ? s : "block";
    return Value();
}

// The property's index is a template argument because the getter and setter are plain functions
// with nowhere else to keep it. The fold registers one pair for each index, in the order of
// kFormatNames.
template <int... I>
void format_properties(Vm& vm, Object* proto, std::integer_sequence<int, I...>) {
    (vm.property(proto, kFormatNames[I], get_format_value<I>, set_format_value<I>), ...);
}

// A TextFormat object of characters [from, to): null where they differ.
Value format_object(Vm& vm, const TextField& field, size_t from, size_t to) {
    // The prototype is looked up at each call, so a script that has replaced TextFormat or its
    // prototype gets its own. If what is found is not an object, the plain Object prototype is
    // used.
    Value proto = vm.get_member(vm.get_member(Value::object(vm.global()), "TextFormat"), "prototype");
    Object* o = vm.new_object(proto.type == Value::Obj ? proto.obj : vm.proto(Proto::Object));
    if (!o || !format_data(Value::object(o))) return Value();
    const text::RichText& t = field.text;
    to = std::min(to, t.size());
    for (int i = 0; i < 18; ++i) {
        // An empty range, or one past the end of the text, describes the format for new text.
        // getNewTextFormat relies on this by passing an empty range.
        const TextFormat& first = from < to ? t.format_at(from) : field.new_format;
        Value v = format_value(vm, first, i);
        // Each property is compared by itself and the scan stops at the first difference. For a
        // bold and a plain character in the same font, bold reads null and font keeps its name.
        for (size_t k = from + 1; k < to && v.type != Value::Null; ++k) {
            // Neighbours that share a format entry can't differ, so long runs cost one comparison
            // per character.
            if (t.format_of[k] == t.format_of[k - 1]) continue;
            Value w = format_value(vm, t.format_at(k), i);
            bool same = w.type == v.type && (w.type == Value::String ? w.str() == v.str() : w.num == v.num);
            // The two arrays are separate objects even when their stops agree, so the lists they
            // were made from are compared.
            if (i == 15) same = t.format_at(k).tab_stops == first.tab_stops;
            if (!same) v = Value::null();
        }
        // The text's own values, as they are.
        if (FormatData* d = data_of<FormatData>(Value::object(o))) d->values[i] = v.type == Value::Null ? Value() : v;
    }
    return Value::object(o);
}

// Used for attribute values as well as for text, which is why the double quote is replaced too.
std::string escape(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else text::append_utf8(&out, c);
    }
    return out;
}

std::string number_attr(float v) { return number_text(double(v)); }

std::string color_attr(uint32_t c) {
    // The mask holds the number to six digits, so the sign, the digits and the terminator fill the
    // eight bytes exactly.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
    return buf;
}

// These are the five settings a FONT tag carries. set_font writes the same five, so a setting
// added to one must be added to the other, or a change in it would never open a tag.
bool same_font(const TextFormat& a, const TextFormat& b) {
    return a.font == b.font && a.size == b.size && a.color == b.color && a.letter_spacing == b.letter_spacing &&
           a.kerning == b.kerning;
}

// Alignment and bullets are left out because the paragraph's own tag, P or LI, shows them.
bool has_block(const TextFormat& f) {
    return f.left_margin || f.right_margin || f.indent || f.leading || f.block_indent || !f.tab_stops.empty();
}

// The Flash player's HTML for a field's text. Each paragraph is a P (or
// an LI), in a TEXTFORMAT when it has block settings, holding a FONT with
// every font setting; a run in another font opens a FONT inside with what
// differs, kept open while the runs after it go back only to a font
// already open. A, B, I and U sit inside the innermost FONT. Tags nest in
// one order, so a tag that would have to open outside one already open
// is left out.
class HtmlWriter {
public:
    std::string out;

    // The address of f is kept for later comparisons, so the format has to stay where it is until
    // the writer is finished. A run that doesn't end in a break leaves its paragraph open for the
    // next run.
    void run(const TextFormat& f, const std::u32string& s) {
        set_format(f);
        // A break ends the paragraph; the next one opens in the same format.
        bool ends_paragraph = !s.empty() && s.back() == U'\r';
        size_t n = s.size() - (ends_paragraph ? 1 : 0);
        // Each pass writes the text up to a break or to n. For ab, break, cd, break, n is 5: the
        // first pass writes ab and reopens the paragraph, the second writes cd and stops, and the
        // last break only closes it. A lone break has n of 0 and still leaves an empty paragraph
        // behind.
        for (size_t from = 0;;) {
            size_t to = std::min(s.find(U'\r', from), n);
            out += escape(s.substr(from, to - from));
            if (to >= n) break;
            close_from(TextFormatTag);
            set_format(f);
            from = to + 1;
        }
        if (ends_paragraph) close_from(TextFormatTag);
    }
    // Has to be called after the last run, because only a break closes a paragraph otherwise.
    // TextFormatTag is the outermost tag, so closing from it closes everything.
    void finish() { close_from(TextFormatTag); }

private:
    // The order is the nesting order, outermost first. close_from and open compare the values, and
    // kEnd is indexed by them, so tags can't be reordered here alone.
    enum Tag { TextFormatTag, P, Li, Font, A, B, I, U };
    // Font is in this list once, however many FONT tags are open; fonts_ holds how many there are.
    // While Font is listed, fonts_ has at least one entry.
    std::vector<Tag> open_;
    std::vector<const TextFormat*> fonts_;  // the FONT tags open, outermost first
    const TextFormat* format_ = nullptr;

    bool is_open(Tag t) const { return std::find(open_.begin(), open_.end(), t) != open_.end(); }

    // Closes `t` and every tag inside it.
    void close_from(Tag t) {
        static const char* const kEnd[] = {"</TEXTFORMAT>", "</P>", "</LI>", "", "</A>", "</B>", "</I>", "</U>"};
        while (!open_.empty() && open_.back() >= t) {
            Tag k = open_.back();
            open_.pop_back();
            if (k == Font) {
                // One Font entry may stand for several nested tags, so each gets its end tag here,
                // and kEnd has an empty place for it.
                for (size_t i = 0; i < fonts_.size(); ++i) out += "</FONT>";
                fonts_.clear();
            } else {
                out += kEnd[k];
            }
        }
    }

    void open(Tag t, const std::string& text) {
        // The second test is what leaves a tag out. If a run with a left margin starts inside a
        // paragraph that began without one, P is already open, so no TEXTFORMAT is written. If one
        // is open, its first settings stay for the whole paragraph.
        if (is_open(t) || (!open_.empty() && open_.back() > t)) return;
        open_.push_back(t);
        out += text;
    }

    void set_format(const TextFormat& f) {
        if (format_) {
            const TextFormat& o = *format_;
            if (o.bold != f.bold || o.italic != f.italic || o.underline != f.underline) close_from(B);
            if (o.url != f.url) close_from(A);
        }
        // Looks for the run's font among the outer open ones; the innermost is left to set_font.
        // With 10 and 20 point tags open and a run back in 10, one FONT is closed, and set_font
        // then finds its font in place and writes nothing. Writing the bound as k + 1 also copes
        // with an empty list.
        for (size_t k = 0; k + 1 < fonts_.size(); ++k) {
            if (!same_font(*fonts_[k], f)) continue;
            close_from(A);
            for (size_t i = k + 1; i < fonts_.size(); ++i) out += "</FONT>";
            fonts_.resize(k + 1);
            break;
        }
        format_ = &f;
        if (has_block(f)) {
            std::string a;
            if (f.left_margin) a += " LEFTMARGIN=\"" + number_attr(f.left_margin) + "\"";
            if (f.right_margin) a += " RIGHTMARGIN=\"" + number_attr(f.right_margin) + "\"";
            if (f.indent) a += " INDENT=\"" + number_attr(f.indent) + "\"";
            if (f.leading) a += " LEADING=\"" + number_attr(f.leading) + "\"";
            if (f.block_indent) a += " BLOCKINDENT=\"" + number_attr(f.block_indent) + "\"";
            if (!f.tab_stops.empty()) {
                a += " TABSTOPS=\"";
                for (size_t i = 0; i < f.tab_stops.size(); ++i) a += (i ? "," : "") + number_attr(f.tab_stops[i]);
                a += "\"";
            }
            open(TextFormatTag, "<TEXTFORMAT" + a + ">");
        }
        // The run that starts the paragraph decides its tag and alignment; later runs in it find P
        // or LI open and change neither.
        if (!is_open(P) && !is_open(Li)) {
            std::string a = align_name(f.align);
            for (char& c : a) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (f.bullet) open(Li, "<LI>");
            else open(P, "<P ALIGN=\"" + a + "\">");
        }
        set_font(f);
        if (!f.url.empty())
            open(A, "<A HREF=\"" + escape(text::utf8_to_u32(f.url)) + "\" TARGET=\"" +
                        escape(text::utf8_to_u32(f.target)) + "\">");
        if (f.bold) open(B, "<B>");
        if (f.italic) open(I, "<I>");
        if (f.underline) open(U, "<U>");
    }

    void set_font(const TextFormat& f) {
        std::string face = "FACE=\"" + escape(text::utf8_to_u32(f.font)) + "\"";
        std::string size = "SIZE=\"" + number_attr(f.size) + "\"";
        std::string color = "COLOR=\"" + color_attr(f.color) + "\"";
        std::string spacing = "LETTERSPACING=\"" + number_attr(f.letter_spacing) + "\"";
        std::string kerning = std::string("KERNING=\"") + (f.kerning ? "1" : "0") + "\"";
        // The first FONT of a paragraph states all its settings. One nested in it states only what
        // differs from the innermost open font, so going from size 12 to 20 writes SIZE alone.
        if (fonts_.empty()) {
            close_from(A);
            out += "<FONT " + face + " " + size + " " + color + " " + spacing + " " + kerning + ">";
            open_.push_back(Font);
        } else {
            const TextFormat& o = *fonts_.back();
            if (same_font(o, f)) return;
            close_from(A);
            out += "<FONT";
            if (o.font != f.font) out += " " + face;
            if (o.size != f.size) out += " " + size;
            if (o.color != f.color) out += " " + color;
            if (o.letter_spacing != f.letter_spacing) out += " " + spacing;
            if (o.kerning != f.kerning) out += " " + kerning;
            out += ">";
        }
        fonts_.push_back(&f);
    }
};

std::string html_of(const text::RichText& t) {
    HtmlWriter w;
    // Characters are gathered while their format entries are the same or equal in value. The
    // second test matters because restyle_all can make two entries equal, for instance when they
    // differed only in colour, and the run should not break there.
    for (size_t k = 0, n = t.size(); k < n;) {
        size_t run = k;
        while (run < n && (t.format_of[run] == t.format_of[k] || t.format_at(run) == t.format_at(k))) ++run;
        w.run(t.format_at(k), t.chars.substr(k, run - k));
        k = run;
    }
    w.finish();
    return w.out;
}

}  // namespace

void text_changed(Vm& vm, TextField& f) {
    f.changed();
    auto parent = f.parent.lock();
    // A field with no variable, or whose parent has gone, is only marked as changed.
    if (f.variable.empty() || !parent) return;
    f.bound_value = f.html ? html_of(f.text) : f.plain_text();
    // The string written is remembered, so a later follow_variable that reads the same string back
    // stops at its comparison and does not set the text again.
    f.bound = true;
    vm.set_variable_at(parent, f.variable, Value::string(f.bound_value));
    // The field follows the variable's changes from what it holds now (a
    // read-only one kept its value).
    bool found = false;
    Value now = vm.get_variable_at(parent, f.variable, &found);
    if (found) f.bound_value = vm.to_string(now);
}

// Takes the variable's value into the field if it has changed since the two last agreed. The text
// is set directly and not through text_changed, so nothing is written back to the variable.
void follow_variable(Vm& vm, TextField& f) {
    auto parent = f.parent.lock();
    if (f.variable.empty() || !parent) return;
    bool found = false;
    Value v = vm.get_variable_at(parent, f.variable, &found);
    // A variable that exists but is undefined counts as missing. The field's text fills it only
    // while the field is unbound, so a script that later deletes the variable doesn't see it
    // return from here.
    if (!found || v.type == Value::Undefined) {
        // A variable not there yet takes the field's text, when it has some.
        if (!f.bound && f.text.size()) text_changed(vm, f);
        return;
    }
    std::string s = vm.to_string(v);
    // Comparing with the last string seen, not with the field's present text, leaves the field
    // alone until the variable itself changes.
    if (f.bound && s == f.bound_value) return;
    f.bound_value = s;
    f.bound = true;
    if (f.html) f.set_html_text(s);
    else f.set_text(s);
}

namespace {

// The same change to every character's format and to the new format.
template <typename Fn>
void restyle_all(TextField& f, Fn fn) {
    // Characters refer to entries in this table, so changing each entry once reaches all of the
    // text. Entries that become equal are not merged.
    for (TextFormat& t : f.text.formats) fn(t);
    fn(f.new_format);
    f.changed();
}

Value get_text_format(Vm& vm, const Value& self, Args& a) {
    auto f = field_of(self);
    if (!f) return Value();
    size_t n = f->text.size();
    // No argument means the whole text, one means a single character, and two mean a range without
    // its end: getTextFormat(3) covers 3 up to 4.
    double b = a.size() > 0 ? arg_num(vm, a, 0) : 0, e = a.size() > 1 ? arg_num(vm, a, 1) : a.size() == 1 ? b + 1 : n;
    // The negated tests also catch NaN. A negative start or an empty range gives the format for
    // new text, not undefined.
    if (!(b >= 0) || !(e > b)) return format_object(vm, *f, 0, 0);
    return format_object(vm, *f, size_t(std::min(b, double(n))), size_t(std::min(e, double(n))));
}

Value set_text_format(Vm& vm, const Value& self, Args& a) {
    auto f = field_of(self);
    if (!f || a.empty()) return Value();
    // The format is the last argument, whatever comes before it: alone it covers the whole text,
    // after one index a single character, after two a range.
    Value tf = a.back();
    size_t n = f->text.size();
    double b = a.size() > 1 ? arg_num(vm, a, 0) : 0;
    double e = a.size() > 2 ? arg_num(vm, a, 1) : a.size() == 2 ? b + 1 : double(n);
    if (!(b >= 0) || !(e > b)) return Value();
    size_t from = size_t(std::min(b, double(n))), to = size_t(std::min(e, double(n)));
    // Paragraph settings reach the whole paragraphs the range touches.
    size_t pfrom = from, pto = to;
    while (pfrom > 0 && f->text.chars[pfrom - 1] != '\r') --pfrom;
    while (pto < n && f->text.chars[pto] != '\r') ++pto;
    // The paragraph's closing break belongs to it. In ab, break, cdef, break, g, a range of 4 to 5
    // touches only d, but paragraph settings reach 3 up to 8, from c through the second break.
    if (pto < n) ++pto;
    for (size_t k = pfrom; k < pto; ++k) {
        TextFormat fmt = f->text.format_at(k), changed = fmt;
        apply_format(vm, tf, &changed);
        // What stays changed here is alignment, bullet, margins, indents, leading and tab stops. A
        // character setting added to TextFormat has to be restored here too, or it would spread
        // over the paragraph.
        if (k < from || k >= to) {
            // Outside the range: only the paragraph's own settings.
            changed.font = fmt.font, changed.size = fmt.size, changed.color = fmt.color;
            changed.bold = fmt.bold, changed.italic = fmt.italic, changed.underline = fmt.underline;
            changed.url = fmt.url, changed.target = fmt.target;
            changed.letter_spacing = fmt.letter_spacing, changed.kerning = fmt.kerning;
        }
        // The character is pointed at another entry; editing the shared entry in place would
        // restyle each character that uses it.
        if (changed != fmt) f->text.format_of[k] = f->text.intern(changed);
    }
    f->changed();
    return Value();
}

Value set_new_text_format(Vm& vm, const Value& self, Args& a) {
    if (auto f = field_of(self)) apply_format(vm, arg(a, 0), &f->new_format);
    return Value();
}

Value get_new_text_format(Vm& vm, const Value& self, Args&) {
    auto f = field_of(self);
    return f ? format_object(vm, *f, f->text.size(), f->text.size()) : Value();
}

Value replace_sel(Vm& vm, const Value& self, Args& a) {
    auto f = field_of(self);
    if (!f || a.empty()) return Value();
    // Without a selection (the field has not the focus) the text goes first.
    f->replace_selection(text::utf8_to_u32(vm.to_string(a[0])));
    text_changed(vm, *f);
    return Value();
}

// replaceText(from, to, text): the range clamped to the text.
Value replace_text(Vm& vm, const Value& self, Args& a) {
    auto f = field_of(self);
    if (!f || a.size() < 3) return Value();
    size_t n = f->text.size();
    // NaN and negative positions become 0, and larger ones stop at the text's length before the
    // cast to an unsigned type.
    auto index = [&](size_t i) {
        double d = arg_num(vm, a, i);
        return d > 0 ? size_t(std::min(d, double(n))) : size_t(0);
    };
    // The end is never before the start, so in a longer text replaceText(5, 2, "x") inserts at 5
    // and removes nothing.
    size_t from = index(0), to = std::max(from, index(1));
    f->replace(from, to, text::utf8_to_u32(vm.to_string(a[2])));
    text_changed(vm, *f);
    return Value();
}

Value remove_text_field(Vm& vm, const Value& self, Args&) {
    if (auto f = field_of(self)) vm.host().remove_field(f);
    return Value();
}

// Undoes the offset create_text_field adds, so the object stored at 16385 has script depth 1. A
// field without a parent, or not in its list, gives undefined.
Value get_depth(Vm&, const Value& self, Args&) {
    auto f = field_of(self);
    auto p = f ? f->parent.lock() : nullptr;
    if (p)
        for (auto& kv : p->objects)
            if (kv.second.field == f) return Value::number(kv.first - 16384);
    return Value();
}

Value create_text_field(Vm& vm, const Value& self, Args& a) {
    auto c = clip_of(self);
    if (!c || a.size() < 6) return Value();
    double n[5];
    // The five numbers are depth, x, y, width and height; the name before them is taken apart from
    // them.
    for (int i = 0; i < 5; ++i) n[i] = arg_num(vm, a, size_t(i + 1));
    // Checked before the casts to integers. The largest position and size allowed are 200000000
    // twips each, so even their sum fits in 32 bits.
    for (double d : n)
        if (!std::isfinite(d) || std::fabs(d) > 1e7) return Value();
    Rect r;
    // Twenty twips make a pixel, so an x of 10.5 is stored as 210. A negative width or height
    // loses its sign and still grows right and down.
    r.xmin = int32_t(std::lround(n[1] * 20));
    r.ymin = int32_t(std::lround(n[2] * 20));
    r.xmax = r.xmin + int32_t(std::lround(std::fabs(n[3]) * 20));
    r.ymax = r.ymin + int32_t(std::lround(std::fabs(n[4]) * 20));
    int depth = int(n[0]) + 16384;  // script depths count from -16384
    // Script depths from -16384 to 65535 are accepted, which is 0 to 81919 as stored.
    if (depth < 0 || depth > 65535 + 16384) return Value();
    if (!vm.host().create_text_field(c, vm.to_string(a[0]), depth, r)) return Value();
    return vm.get_member(self, vm.to_string(a[0]));
}

// TextFormat(font, size, color, bold, italic, underline, url, target,
// align, leftMargin, rightMargin, indent, leading): the rest are unset.
Value text_format_ctor(Vm& vm, const Value& self, Args& a) {
    // The data is attached even when there are no arguments, so each property of a new TextFormat
    // reads null and not undefined.
    if (!format_data(self)) return Value();
    for (size_t i = 0; i < 13 && i < a.size(); ++i) {
        if (a[i].type == Value::Undefined || a[i].type == Value::Null) continue;
        Value v = convert_format_value(vm, int(i), a[i], Value(), true);
        if (FormatData* d = data_of<FormatData>(self)) d->values[i] = v;  // conversions run scripts
    }
    return Value();
}

}  // namespace

namespace {

// Auto-size moves a field's bounds from where it was made; scripts see that
// as the field's place moving (pixels, in its parent's space).
double autosize_shift(const TextField& f, const DisplayObject* o, bool y) {
    // Only the left edge's movement is counted, in twips, and then turned by the field's matrix.
    // An edge gone from 40 to 240 moved 200 twips, which is 10 pixels in x and 0 in y when a is 1
    // and b is 0; in a rotated field part of it shows in y.
    double moved = f.bounds.xmin - (f.def ? f.def->bounds.xmin : 0);
    Matrix m = o ? o->matrix : Matrix();
    return (y ? m.b : m.a) * moved / 20;
}

}  // namespace

// Names are matched in lower case, whatever the script wrote. What is not a text setting is left
// to the display properties, and their answer decides whether the name is known.
bool get_field_property(Vm& vm, const std::shared_ptr<TextField>& f, const std::string& name, Value* out) {
    std::string k = lower(name);
    text::FontSet& fonts = vm.host().fonts();
    DisplayObject* o = display_of(*f);
    if (k == "text" || k == "htmltext") follow_variable(vm, *f);  // the variable may have changed since
    if (k == "text") *out = Value::string(f->plain_text());
    else if (k == "htmltext") *out = Value::string(f->html ? html_of(f->text) : f->plain_text());
    else if (k == "html") *out = Value::boolean(f->html);
    else if (k == "length") *out = Value::number(double(f->text.size()));
    else if (k == "textcolor") *out = Value::number(f->text.size() ? f->text.format_at(0).color : f->new_format.color);
    else if (k == "autosize") {
        // Indexed by the field's auto_size, so the names must stay in the order of that
        // enumeration.
        static const char* const kNames[] = {"none", "left", "center", "right"};
        *out = Value::string(kNames[int(f->auto_size)]);
    } else if (k == "wordwrap") *out = Value::boolean(f->word_wrap);
    else if (k == "multiline") *out = Value::boolean(f->multiline);
    else if (k == "border") *out = Value::boolean(f->border);
    else if (k == "background") *out = Value::boolean(f->background);
    else if (k == "bordercolor") *out = Value::number(f->border_color);
    else if (k == "backgroundcolor") *out = Value::number(f->background_color);
    else if (k == "embedfonts") *out = Value::boolean(f->embed_fonts);
    else if (k == "selectable") *out = Value::boolean(f->selectable);
    else if (k == "password") *out = Value::boolean(f->password);
    else if (k == "condensewhite") *out = Value::boolean(f->condense_white);
    else if (k == "mousewheelenabled") *out = Value::boolean(f->mouse_wheel_enabled);
    else if (k == "type") *out = Value::string(f->editable ? "input" : "dynamic");
    else if (k == "maxchars") *out = f->max_chars ? Value::number(f->max_chars) : Value::null();
    else if (k == "restrict") *out = f->restricted ? Value::string(text::u32_to_utf8(f->restrict_chars)) : Value::null();
    else if (k == "variable") *out = f->variable.empty() ? Value::null() : Value::string(f->variable);
    else if (k == "textwidth") *out = Value::number(std::floor(f->layout(fonts).text_width / 20));  // whole pixels, cut
    else if (k == "textheight") *out = Value::number(std::round(f->layout(fonts).text_height / 20));
    else if (k == "scroll") {
        // The result is not used; the layout is brought up to date before the scroll position is
        // read.
        f->layout(fonts);
        *out = Value::number(f->scroll);
    } else if (k == "maxscroll") *out = Value::number(f->max_scroll(fonts));
    else if (k == "bottomscroll") *out = Value::number(f->bottom_scroll(fonts));
    else if (k == "hscroll") *out = Value::number(f->hscroll / 20);
    else if (k == "maxhscroll") {
        // The room for text is the width less a gutter on both sides. Only text wider than that
        // gives a scroll range, and anything narrower gives 0.
        float room = float(f->bounds.xmax - f->bounds.xmin) - 2 * text::kGutter;
        *out = Value::number(std::max(0.f, std::round((f->layout(fonts).text_width - room) / 20)));
    } else if (k == "_width" || k == "_height") {
        // The box around the bounds as placed, its corners on whole twips.
        f->layout(fonts);
        Bounds b = rect_bounds(f->bounds, o ? o->matrix : Matrix());
        // Each edge is rounded before subtracting, so edges at 10.4 and 20.6 give 21 - 10 = 11
        // twips, where rounding the difference would give 10.
        double size = k == "_width" ? std::round(b.x1) - std::round(b.x0) : std::round(b.y1) - std::round(b.y0);
        *out = Value::number(size / 20);
    } else if (k == "_name") *out = Value::string(o ? o->name : "");
    else if (k == "_focusrect") *out = focus_rect_value(f->focus_rect);
    else if (k == "_parent") {
        auto p = f->parent.lock();
        *out = p ? Value::object(vm.clip_object(p)) : Value();
    } else if (k == "_target") {
        auto p = f->parent.lock();
        // The root's path is a lone slash, dropped below so that a field on it reads as /name and
        // not //name.
        std::string path = p ? target_of(*p) : "";
        *out = Value::string((path == "/" ? "" : path) + "/" + (o ? o->name : ""));
    } else if (k == "_x" || k == "_y") {
        // Layout comes first because auto-size may still have to move the bounds, and the shift
        // added below is measured from them.
        f->layout(fonts);
        get_display_property(o, k, out);
        out->num += autosize_shift(*f, o, k == "_y");
    } else return get_display_property(o, k, out);
    return true;
}

// True means the write has been dealt with, even if it was ignored; false makes set_field_value
// store the value as a property of the script object.
bool set_field_property(Vm& vm, const std::shared_ptr<TextField>& f, const std::string& name, const Value& v) {
    std::string k = lower(name);
    bool b = to_boolean(v, vm.version());
    double n = vm.to_num(v);
    auto flag = [&](bool* field) {
        *field = b;
        f->changed();
    };
    if (k == "text") {
        f->set_text(vm.to_string(v));
        text_changed(vm, *f);
    } else if (k == "htmltext") {
        std::string s = vm.to_string(v);
        if (f->html) f->set_html_text(s);
        else f->set_text(s);
        text_changed(vm, *f);
    } else if (k == "html") flag(&f->html);
    else if (k == "textcolor") {
        uint32_t c = uint32_t(to_int32(n)) & 0xFFFFFF;
        restyle_all(*f, [c](TextFormat& t) { t.color = c; });
    } else if (k == "autosize") {
        // true is "left"; anything else goes by its name, in any case.
        std::string s = v.type == Value::Bool ? (b ? "left" : "none") : lower(vm.to_string(v));
        // An unknown name turns auto-size off, unlike type below, which keeps its setting when the
        // name is unknown.
        f->auto_size = s == "left" ? text::AutoSize::Left : s == "center" ? text::AutoSize::Center
                       : s == "right" ? text::AutoSize::Right : text::AutoSize::None;
        f->changed();
    } else if (k == "wordwrap") flag(&f->word_wrap);
    else if (k == "multiline") flag(&f->multiline);
    else if (k == "border") flag(&f->border);
    else if (k == "background") flag(&f->background);
    else if (k == "embedfonts") flag(&f->embed_fonts);
    else if (k == "selectable") flag(&f->selectable);
    else if (k == "password") flag(&f->password);
    else if (k == "condensewhite") flag(&f->condense_white);
    else if (k == "mousewheelenabled") flag(&f->mouse_wheel_enabled);
    else if (k == "bordercolor") f->border_color = uint32_t(to_int32(n)) & 0xFFFFFF;
    else if (k == "backgroundcolor") f->background_color = uint32_t(to_int32(n)) & 0xFFFFFF;
    else if (k == "type") {
        std::string s = lower(vm.to_string(v));
        if (s == "input" || s == "dynamic") f->editable = s == "input";
    } else if (k == "maxchars") f->max_chars = std::isfinite(n) && n > 0 ? int(std::min(n, 1e9)) : 0;
    else if (k == "restrict") {
        // Null and undefined lift the restriction. The flag is kept apart from the characters so
        // that the getter can tell no restriction, read as null, from a list.
        f->restricted = v.type != Value::Undefined && v.type != Value::Null;
        f->restrict_chars = f->restricted ? text::utf8_to_u32(vm.to_string(v)) : U"";
    } else if (k == "variable") {
        // Bound again at once: to the variable's value, or the variable
        // starts from the field's first text.
        f->variable = v.type == Value::Undefined || v.type == Value::Null ? "" : vm.to_string(v);
        // Clearing this keeps the old variable's last string from being compared with the new
        // variable's value.
        f->bound = false;
        // The first text is put back before the variable is read, so that follow_variable has it
        // to hand over if the variable does not exist yet.
        if (f->def && !f->variable.empty()) {
            if (f->html) f->set_html_text(f->def->initial_text);
            else f->set_text(f->def->initial_text);
        }
        follow_variable(vm, *f);
    } else if (k == "scroll") {
        // Scroll counts lines from 1. The number is limited before the cast to int and then held
        // to the last position: with a maximum of 4, 9 becomes 4 and -2 becomes 1.
        if (std::isfinite(n)) f->scroll = std::max(1, std::min(int(std::max(1.0, std::min(n, 1e9))),
                                                               f->max_scroll(vm.host().fonts())));
    } else if (k == "hscroll") {
        // Scripts give pixels and the field keeps twips, so 15 is stored as 300; negative values
        // become 0.
        if (std::isfinite(n)) f->hscroll = float(std::max(0.0, std::min(n, 1e6))) * 20;
    } else if (k == "_width" || k == "_height") {
        // A field's size is its bounds, not its scale.
        if (!std::isfinite(n) || n < 0 || n > 1e6) return true;
        // Only the right or bottom edge moves, so the field keeps its corner: a width of 100 puts
        // xmax 2000 twips from xmin. A number refused above still counts as dealt with.
        if (k == "_width") f->bounds.xmax = f->bounds.xmin + int32_t(std::lround(n * 20));
        else f->bounds.ymax = f->bounds.ymin + int32_t(std::lround(n * 20));
        f->changed();
    } else if (k == "_name") {
        if (DisplayObject* o = display_of(*f)) o->name = vm.to_string(v);
    } else if (k == "_focusrect") {
        f->focus_rect = focus_rect_of(vm, v);
    } else if (k == "_x" || k == "_y") {
        f->layout(vm.host().fonts());
        DisplayObject* o = display_of(*f);
        // The reverse of the getter's sum. With a shift of 10 pixels, setting _x to 50 places the
        // object at 40, and it reads back as 50.
        set_display_property(o, k, n - autosize_shift(*f, o, k == "_y"));
    } else if (!k.empty() && k[0] == '_') {
        bool set = set_display_property(display_of(*f), k, n);
        if (k == "_visible" && n == 0) vm.host().check_focus();  // hidden fields lose the focus
        // Writes to these two are dropped but reported as dealt with, so no property of the same
        // name appears on the object to hide the real one.
        return set || k == "_target" || k == "_parent";
    } else {
        // These names swallow the write in the same way. Any other name, such as styleSheet,
        // returns false and ends up on the script object.
        return k == "length" || k == "textwidth" || k == "textheight" || k == "maxscroll" ||
               k == "bottomscroll" || k == "maxhscroll";  // read-only
    }
    return true;
}

namespace {

// TextField.prototype's properties, oldest first (for..in lists them newest
// first). A field's settings are read and written through them, so watch
// sees the writes; other objects read them as undefined.
struct FieldProperty {
    const char* name;
    // Such a property is registered without a setter.
    bool read_only;
    uint16_t flags;
};
const FieldProperty kFieldProperties[] = {
    {"gridFitType", false, kVersion8}, {"antiAliasType", false, kVersion8}, {"thickness", false, kVersion8},
    {"sharpness", false, kVersion8}, {"filters", false, kDontDelete | kVersion8}, {"scroll", false, 0},
    {"maxscroll", true, 0}, {"borderColor", false, 0}, {"backgroundColor", false, 0}, {"textColor", false, 0},
    {"tabIndex", false, 0}, {"autoSize", false, 0}, {"text", false, 0}, {"type", false, 0},
    {"htmlText", false, 0}, {"variable", false, 0}, {"hscroll", false, 0}, {"maxhscroll", true, 0},
    {"maxChars", false, 0}, {"embedFonts", false, 0}, {"html", false, 0}, {"border", false, 0},
    {"background", false, 0}, {"wordWrap", false, 0}, {"password", false, 0}, {"multiline", false, 0},
    {"selectable", false, 0}, {"length", true, 0}, {"bottomScroll", true, 0}, {"textWidth", true, 0},
    {"textHeight", true, 0}, {"restrict", false, 0}, {"condenseWhite", false, 0},
    {"mouseWheelEnabled", false, 0}, {"styleSheet", false, 0}};
// Worked out from the table, so a new row gets its getter and setter without a change elsewhere.
// The accessors find their row by position.
constexpr int kFieldPropertyCount = int(sizeof kFieldProperties / sizeof kFieldProperties[0]);

template <int I>
Value get_field_value(Vm& vm, const Value& self, Args&) {
    Value v;
    if (auto f = field_of(self)) get_field_property(vm, f, kFieldProperties[I].name, &v);
    return v;
}

// A value the field keeps no setting for stays the field's own property.
template <int I>
Value set_field_value(Vm& vm, const Value& self, Args& a) {
    // For an object that is not a field the write is dropped, as the matching getter then gives
    // undefined.
    if (auto f = field_of(self))
        if (!set_field_property(vm, f, kFieldProperties[I].name, arg(a, 0)))
            vm.define(self.obj, kFieldProperties[I].name, arg(a, 0), kDontEnum);
    return Value();
}

template <int... I>
void field_properties(Vm& vm, Object* proto, std::integer_sequence<int, I...>) {
    (vm.property(proto, kFieldProperties[I].name, get_field_value<I>,
                 kFieldProperties[I].read_only ? nullptr : set_field_value<I>, kFieldProperties[I].flags),
     ...);
}

}  // namespace

void install_text_field(Vm& vm) {
    Object* proto = vm.new_object(vm.proto(Proto::Object));
    // The constructor does nothing, so an object made with new has no field behind it, and the
    // methods below return undefined for it. Real fields come from the movie or from
    // createTextField.
    vm.define_class("TextField", no_op, proto, Proto::TextField);
    vm.methods(proto, {{"getTextFormat", get_text_format}, {"setTextFormat", set_text_format},
                       {"setNewTextFormat", set_new_text_format}, {"getNewTextFormat", get_new_text_format},
                       {"replaceSel", replace_sel}, {"removeTextField", remove_text_field},
                       {"getDepth", get_depth}});
    // Added apart from the others because it carries a version flag of its own.
    vm.method(proto, "replaceText", replace_text, kDontEnum | kVersion7);
    field_properties(vm, proto, std::make_integer_sequence<int, kFieldPropertyCount>());
    Object* format_proto = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("TextFormat", text_format_ctor, format_proto);
    format_properties(vm, format_proto, std::make_integer_sequence<int, 18>());
    vm.property(format_proto, "display", get_display, set_display);
    // Added to MovieClip's prototype and not to TextField's, since it is called on the clip that
    // will hold the new field.
    vm.method(vm.proto(Proto::MovieClip), "createTextField", create_text_field);
}

}  // namespace avm1
}  // namespace swf
