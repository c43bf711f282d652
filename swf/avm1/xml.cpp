// XML: a document, its text parsed as the player parses it (leniently,
// stopping at the first fault with a status code), xmlDecl and docTypeDecl,
// createElement/createTextNode, and what a load hands to onData.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "swf/avm1/interp.h"
#include "swf/avm1/xml.h"

namespace swf {
namespace avm1 {
namespace {

// Status codes a parse leaves in `status`.
enum : int {
    // run() goes on only while `status` holds this value, so storing another code is what ends a
    // parse.
    kXmlOk = 0,
    kCdataNotTerminated = -2,
    kDeclNotTerminated = -3,
    kDoctypeNotTerminated = -4,
    kCommentNotTerminated = -5,
    kElementMalformed = -6,
    kOutOfMemory = -7,
    kAttributeNotTerminated = -8,
    kMissingCloseTag = -9,
    kMissingOpenTag = -10,
};

// Callers test the result for null, because a script can call these methods with a `self` that is
// not a document.
XmlDocument* document(const Value& self) { return data_of<XmlDocument>(self); }

// The same four characters appear in the searches of text(), attribute() and tag(). Keep them in
// step, or a character could end a name and then not be skipped as space.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Compares byte by byte. The casts matter: std::tolower is undefined for a negative char, which a
// UTF-8 byte above 0x7F can be.
bool same_ci(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// `at` must not exceed s.size(), since the subtraction is unsigned. run() may pass exactly
// s.size() after a final '<'; the difference is then 0 and the answer false.
bool starts_ci(const std::string& s, size_t at, const char* word) {
    size_t n = std::strlen(word);
    return s.size() - at >= n && same_ci(s.substr(at, n), word);
}

// Takes code points up to 0x10FFFF, which unescape() ensures. Example: 0xE9 falls in the two-byte
// case, giving 0xC0 | 3 = C3 and then 0x80 | 0x29 = A9.
void append_utf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
        *out += char(c);
    } else if (c < 0x800) {
        *out += char(0xC0 | c >> 6);
        *out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += char(0xE0 | c >> 12);
        *out += char(0x80 | (c >> 6 & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    } else {
        *out += char(0xF0 | c >> 18);
        *out += char(0x80 | (c >> 12 & 0x3F));
        *out += char(0x80 | (c >> 6 & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    }
}

// The five named entities and numeric character references; anything
// else after & stays as written.
std::string unescape(const std::string& s) {
    // Each name includes its semicolon, so "&amp" without one is left as it is. Letter case
    // counts.
    static const std::pair<const char*, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass from left to right, and what is written is not read again: "&amp;lt;" becomes
    // "&lt;", not "<".
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        bool done = false;
        for (auto& e : kNamed)
            if (s.compare(i, std::strlen(e.first), e.first) == 0) {
                out += e.second;
                i += std::strlen(e.first);
                done = true;
                break;
            }
        size_t semi = s.find(';', i);
        // The limit of 10 leaves room for "&#x10FFFF;", whose semicolon is 9 characters after the
        // '&'. It also keeps the number to 8 decimal or 7 hex digits, too few to overflow the
        // conversion below.
        if (!done && i + 2 < s.size() && s[i + 1] == '#' && semi != std::string::npos && semi - i <= 10) {
            bool hex = s[i + 2] == 'x' || s[i + 2] == 'X';
            // For "&#x41;" the semicolon is 5 places on, so this takes 5 - 3 = 2 characters from
            // offset 3: "41", read in base 16 as 'A'.
            std::string digits = s.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2));
            char* end = nullptr;
            unsigned long c = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // `end` must have reached the terminator, so "&#12z;" is not taken. A minus sign wraps
            // to a huge value and fails the upper bound; zero is refused too, which keeps NUL out
            // of the text. With empty digits `end` is null, hence the first test.
            if (!digits.empty() && *end == 0 && c > 0 && c <= 0x10FFFF) {
                append_utf8(uint32_t(c), &out);
                i = semi + 1;
                done = true;
            }
        }
        // Copies just the '&' itself; the characters after it then go through the loop as ordinary
        // text.
        if (!done) out += s[i++];
    }
    return out;
}

// One parse of `text` into the document `doc`, whose children are gone.
class Parser {
public:
    // Keeps references to the document and the text, so both must outlive the parser. parse() uses
    // it as a temporary and runs it at once.
    Parser(Vm& vm, Object* doc, XmlDocument& d, const std::string& text, bool ignore_white)
        : vm_(vm), doc_(doc), d_(d), s_(text), ignore_white_(ignore_white) {}

    // Each turn of the loop handles one run of text or one construct starting with '<'. For
    // "<a>hi</a>", tag() adds the element and makes it `node_`, text() adds "hi" below it, and
    // end_tag() sets `node_` back to the document. A handler must either move `i_` forward or set
    // a status, or the loop would not end.
    void run() {
        vm_.charge(s_.size());
        d_.status = kXmlOk;
        d_.xml_decl.clear();
        d_.doctype.clear();
        node_ = doc_;
        while (i_ < s_.size() && d_.status == kXmlOk) {
            if (s_[i_] != '<') {
                text();
                continue;
            }
            // The handlers start on the character after '<'. That is why declaration() and
            // doctype() put the '<' back in what they keep.
            ++i_;
            // tag() comes last because it takes whatever the tests before it did not. The doctype
            // and the declaration match in either letter case, comments and CDATA exactly as
            // spelled here.
            if (starts_ci(s_, i_, "!DOCTYPE"))
                doctype();
            else if (starts_ci(s_, i_, "?xml"))
                declaration();
            else if (s_.compare(i_, 3, "!--") == 0)
                skip_past("-->", kCommentNotTerminated);
            else if (s_.compare(i_, 8, "![CDATA[") == 0)
                cdata();
            else
                tag();
        }
        // The text ended with elements still open. The status is tested first so that the code of
        // an earlier fault is not overwritten.
        if (d_.status == kXmlOk && node_ != doc_) d_.status = kMissingCloseTag;
    }

private:
    // Records the code without unwinding anything: nodes already added stay in the document. It
    // returns void so that handlers can write `return fail(...)`.
    void fail(int status) { d_.status = status; }

    // True means `s_[i_]` can be read and is not a space; false means the text ran out.
    bool skip_space() {
        while (i_ < s_.size() && is_space(s_[i_])) ++i_;
        return i_ < s_.size();
    }

    // Links the node directly instead of through xml_insert(): the child is new, so it has no old
    // parent and cannot be an ancestor of `node_`. A null child means the memory budget was
    // reached.
    void add(Object* child) {
        if (!child) return fail(kOutOfMemory);
        xml_node(child)->parent = node_;
        xml_node(node_)->children.push_back(child);
    }

    void text() {
        size_t end = s_.find('<', i_);
        if (end == std::string::npos) end = s_.size();
        std::string content = s_.substr(i_, end - i_);
        i_ = end;
        // Judged before entities are replaced, so text written as "&#32;" does not count as white
        // and is kept even with ignoreWhite.
        bool white = content.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!(ignore_white_ && white)) add(new_xml_node(vm_, kXmlText, Value::string(unescape(content))));
    }

    // Finds `end` from here and moves past it; the text before it, or
    // false with `status` when it is missing.
    bool skip_past(const char* end, int status, std::string* content = nullptr) {
        // The search starts at `i_`, still inside the opening mark, so "<!-->" is already a whole
        // comment. When `end` is missing, `i_` stays where it was.
        size_t at = s_.find(end, i_);
        if (at == std::string::npos) {
            fail(status);
            return false;
        }
        if (content) *content = s_.substr(i_, at - i_);
        i_ = at + std::strlen(end);
        return true;
    }

    // The 8 is the length of "![CDATA[". The content becomes a text node without unescape() and
    // without regard to `ignore_white_`: "<![CDATA[a&lt;b]]>" holds the literal a&lt;b, and an
    // empty section makes an empty node.
    void cdata() {
        i_ += 8;
        std::string content;
        if (skip_past("]]>", kCdataNotTerminated, &content)) add(new_xml_node(vm_, kXmlText, Value::string(content)));
    }

    // <?xml ...?>: kept as written; several add up.
    void declaration() {
        // `content` starts with "?xml", so adding '<' and "?>" restores the source text.
        std::string content;
        if (skip_past("?>", kDeclNotTerminated, &content)) d_.xml_decl += '<' + content + "?>";
    }

    // <!DOCTYPE ...>, with any <...> inside it, kept as written.
    void doctype() {
        // `depth` counts the '<' still to be closed, beginning with the doctype's own. In
        // "<!DOCTYPE a [<!ELEMENT b ANY>]>" the first '>' takes it to 0, the '<' found before that
        // '>' brings it back to 1, and the second '>' ends the loop. Each stretch is scanned once,
        // since `at` moves past every '>'.
        size_t start = i_, depth = 1, at = i_;
        while (depth > 0) {
            size_t close = s_.find('>', at);
            if (close == std::string::npos) return fail(kDoctypeNotTerminated);
            --depth;
            for (size_t k = at; k < close; ++k) depth += s_[k] == '<';
            at = close + 1;
        }
        // Unlike declarations, a second doctype replaces the first.
        d_.doctype = '<' + s_.substr(start, at - 1 - start) + '>';
        i_ = at;
    }

    // name="value" or name='value'; a quote after a backslash does not end it.
    void attribute(std::vector<std::pair<std::string, std::string>>* attrs) {
        // The name ends at a space, '=' or '>'. Spaces may stand on either side of the '='; a name
        // with no '=' after it is malformed.
        size_t end = s_.find_first_of("\r\t\n >=", i_);
        if (end == std::string::npos) return fail(kElementMalformed);
        std::string name = s_.substr(i_, end - i_);
        i_ = end;
        if (!skip_space() || s_[i_] != '=') return fail(kElementMalformed);
        ++i_;
        if (!skip_space() || (s_[i_] != '"' && s_[i_] != '\'')) return fail(kElementMalformed);
        char quote = s_[i_];
        end = i_;
        // Each search starts one past the last quote tried, so the first skips the opening quote.
        // For an empty value `s_[end - 1]` is that opening quote, not a backslash. The backslash
        // itself stays in the value.
        do end = s_.find(quote, end + 1);
        while (end != std::string::npos && s_[end - 1] == '\\');
        if (end == std::string::npos) return fail(kAttributeNotTerminated);
        std::string value = unescape(s_.substr(i_ + 1, end - i_ - 1));
        // Moved on before the check for duplicates, so a repeated attribute is still consumed and
        // parsing goes on after it.
        i_ = end + 1;
        for (auto& a : *attrs)
            if (a.first == name) return;  // the first of the same name holds
        attrs->emplace_back(name, value);
    }

    // Reads one tag, opening or closing. An element is made only once all its attributes have been
    // read, so a malformed tag leaves no node behind. An opened element becomes `node_`; one
    // ending in "/>" does not.
    void tag() {
        bool closing = i_ < s_.size() && s_[i_] == '/';
        if (closing) ++i_;
        size_t end = s_.find_first_of(" \r\n\t>", i_);
        if (end == std::string::npos) return fail(kElementMalformed);
        // With no space before the slash, as in "<br/>", the slash would be taken into the name.
        // Stepping back gives "br" and leaves `i_` on "/>" for the attribute loop. "<//>" has
        // nothing left for a name and is refused.
        if (s_[end] == '>' && end > i_ && s_[end - 1] == '/') {
            --end;
            if (end <= i_) return fail(kElementMalformed);
        }
        std::string name = s_.substr(i_, end - i_);
        i_ = end;
        if (closing) return end_tag(name);
        if (!skip_space()) return fail(kElementMalformed);
        std::vector<std::pair<std::string, std::string>> attrs;
        while (i_ < s_.size() && s_[i_] != '>' && d_.status == kXmlOk) {
            // A slash not followed by '>' does not end the tag; it is read as the start of an
            // attribute name.
            if (s_.compare(i_, 2, "/>") == 0) break;
            attribute(&attrs);
            if (d_.status == kXmlOk && !skip_space()) return fail(kElementMalformed);
        }
        if (d_.status != kXmlOk) return;
        Object* element = new_xml_node(vm_, kXmlElement, Value::string(name));
        // Linked before the attributes are made. For a null element add() records kOutOfMemory, so
        // the next line has only to leave.
        add(element);
        if (!element) return;
        if (!attrs.empty()) set_attributes(element, attrs);
        // `i_` is within the text here, because each skip_space() on the way returned true. It
        // stands on '>' or on the slash of "/>"; after a slash `node_` stays, so what follows
        // becomes a sibling.
        if (s_[i_] == '/')
            ++i_;
        else
            node_ = element;
        if (i_ < s_.size() && s_[i_] == '>') ++i_;
    }

    // Made last to first, so that for..in (newest first) lists them in the
    // order of the text; "id" also files the node in the document's idMap.
    void set_attributes(Object* element, const std::vector<std::pair<std::string, std::string>>& attrs) {
        Object* to = xml_attributes(vm_, element);
        if (!to) return fail(kOutOfMemory);
        // For a="1" b="2" this defines b and then a. The test before the decrement lets the
        // unsigned index reach 0 and stop.
        for (size_t k = attrs.size(); k-- > 0;) {
            vm_.define(to, attrs[k].first, Value::string(attrs[k].second), 0);
            // Filed under the attribute's value. The map is made in xml_ctor() and a new parse
            // does not empty it; it can be null when the budget was reached there.
            if (attrs[k].first == "id" && d_.id_map)
                vm_.define(d_.id_map, attrs[k].second, Value::object(element), 0);  // no script runs mid-parse
        }
    }

    // Closes the open element of that name (letter case aside); a name that
    // no open element has, or one that skips open elements, stops the parse.
    void end_tag(const std::string& name) {
        // Whatever stands between the name and the '>' is skipped.
        size_t close = s_.find('>', i_);
        if (close == std::string::npos) return fail(kElementMalformed);
        i_ = close + 1;
        XmlNode* open = xml_node(node_);
        // The document is tested first because its value is undefined and not a name to compare.
        // The loop below stops at `doc_` for the same reason.
        if (node_ != doc_ && same_ci(open->value.str(), name)) {
            node_ = open->parent;
            return;
        }
        // Tells the two faults apart. In "<a><b></a>" the innermost element is b, but a is found
        // further up, so a close tag is missing; in "<a></c>" no open element matches, so the open
        // tag is.
        for (Object* o = node_; o != doc_; o = xml_node(o)->parent)
            if (same_ci(xml_node(o)->value.str(), name)) return fail(kMissingCloseTag);
        fail(kMissingOpenTag);
    }

    Vm& vm_;
    Object* doc_;
    XmlDocument& d_;
    const std::string& s_;
    bool ignore_white_;
    // The next character to read.
    size_t i_ = 0;
    Object* node_ = nullptr;  // the innermost open element
};

// Replaces the document's children with what `text` holds. Reading
// ignoreWhite may run a script that makes `self` something else.
void parse(Vm& vm, const Value& self, const std::string& text) {
    bool ignore_white = to_boolean(vm.get_member(self, "ignoreWhite"), vm.version());
    XmlDocument* d = document(self);
    if (!d) return;
    // The old children go before the new text is looked at, so a parse that fails does not bring
    // them back.
    xml_clear(vm, self.obj);
    Parser(vm, self.obj, *d, text, ignore_white).run();
    // Refreshing the document alone is enough: the nodes below it are new and have no childNodes
    // array yet.
    xml_children_changed(vm, self.obj);  // the parser adds children directly
}

// new XML(text): an empty document, then `text` parsed into it.
Value xml_ctor(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value();
    // The object may already be a node in a tree. Its links are undone in both directions first,
    // because the new native data starts with none and its old parent would still list it.
    if (xml_node(self.obj)) {
        xml_remove(vm, self.obj);
        xml_clear(vm, self.obj);
    }
    auto d = std::make_unique<XmlDocument>();
    // Must be set, since a node is text by default. `value` stays undefined, which is what marks
    // the root as nameless.
    d->type = kXmlElement;
    d->id_map = vm.new_object(nullptr);
    self.obj->data = std::move(d);
    // Comes after the data is in place, because parse() finds the document through `self`.
    if (arg(a, 0).type != Value::Undefined) parse(vm, self, vm.to_string(a[0]));
    return Value();
}

// Called without an argument it parses an empty string, which empties the document and leaves
// status 0.
Value parse_xml(Vm& vm, const Value& self, Args& a) {
    parse(vm, self, a.empty() ? std::string() : vm.to_string(a[0]));
    return Value();
}

// The new node has no parent; it joins a tree when a script appends or inserts it.
Value create_element(Vm& vm, const Value& self, Args& a) {
    if (!document(self) || a.empty()) return Value();
    return Value::object(new_xml_node(vm, kXmlElement, Value::string(vm.to_string(a[0]))));
}

Value create_text_node(Vm& vm, const Value& self, Args& a) {
    if (!document(self) || a.empty()) return Value();
    return Value::object(new_xml_node(vm, kXmlText, Value::string(vm.to_string(a[0]))));
}

// The declaration and the doctype come first, as the text had them.
Value xml_to_string(Vm& vm, const Value& self, Args&) {
    // Null for a plain XMLNode, which then gives its markup alone.
    XmlDocument* d = document(self);
    if (!xml_node(self)) return Value::string("");
    std::string out = d ? d->xml_decl + d->doctype : std::string();
    out += xml_text(vm, self.obj);
    // xml_text() has capped its own part, but the declaration and the doctype were put in front of
    // it, so the sum is capped again.
    cap(&out);
    return Value::string(out);
}

Value get_xml_decl(Vm&, const Value& self, Args&) {
    XmlDocument* d = document(self);
    return d && !d->xml_decl.empty() ? Value::string(d->xml_decl) : Value();
}

// Stored as given, without a check of its form, and toString writes it out unchanged.
Value set_xml_decl(Vm& vm, const Value& self, Args& a) {
    if (XmlDocument* d = document(self)) d->xml_decl = vm.to_string(arg(a, 0));
    return Value();
}

Value get_doctype(Vm&, const Value& self, Args&) {
    XmlDocument* d = document(self);
    return d && !d->doctype.empty() ? Value::string(d->doctype) : Value();
}

Value set_doctype(Vm& vm, const Value& self, Args& a) {
    if (XmlDocument* d = document(self)) d->doctype = vm.to_string(arg(a, 0));
    return Value();
}

Value get_status(Vm&, const Value& self, Args&) {
    XmlDocument* d = document(self);
    return d ? Value::number(d->status) : Value();
}

// Gives the map itself, not a copy.
Value get_id_map(Vm&, const Value& self, Args&) {
    XmlDocument* d = document(self);
    return d ? Value::object(d->id_map) : Value();
}

// What a load hands over: the text (undefined when the load failed),
// parsed, then onLoad told how it went.
Value xml_on_data(Vm& vm, const Value& self, Args& a) {
    bool ok = arg(a, 0).type != Value::Undefined;
    if (ok) {
        Args text{Value::string(vm.to_string(a[0]))};
        // Looked up on the object by name, so a parseXML that a script has put there is the one
        // that runs.
        vm.call(vm.get_member(self, "parseXML"), self, text);
    }
    // `ok` says that text arrived, not that it was well formed: after a faulty parse it is still
    // true, and the fault shows in `status`.
    report_load(vm, self, ok);
    return Value();
}

}  // namespace

// The prototype is built on XMLNode's, so a document also has the tree properties and methods of a
// node; toString is defined anew here to add the declaration and doctype.
void install_xml(Vm& vm) {
    Object* xml = vm.new_object(vm.proto(Proto::XMLNode));
    vm.define_class("XML", xml_ctor, xml);
    // A default on the prototype. parse() reads it through the object, so a script can set it for
    // one document.
    vm.define(xml, "ignoreWhite", Value::boolean(false), kDontEnum);
    vm.define(xml, "contentType", Value::string("application/x-www-form-urlencoded"), kDontEnum);
    vm.property(xml, "xmlDecl", get_xml_decl, set_xml_decl);
    vm.property(xml, "docTypeDecl", get_doctype, set_doctype);
    vm.property(xml, "status", get_status, nullptr);
    vm.property(xml, "idMap", get_id_map, nullptr);
    vm.methods(xml, {{"parseXML", parse_xml},
                     {"createElement", create_element},
                     {"createTextNode", create_text_node},
                     {"toString", xml_to_string},
                     {"load", load_text},
                     {"sendAndLoad", send_and_load_text},
                     {"getBytesLoaded", get_bytes_loaded},
                     {"getBytesTotal", get_bytes_total},
                     {"onData", xml_on_data},
                     {"send", no_op},
                     {"addRequestHeader", no_op}});
}

}  // namespace avm1
}  // namespace swf
