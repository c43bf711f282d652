// XMLNode: the tree of an XML document, its links read through properties,
// changed with appendChild, insertBefore and removeNode, written out by
// toString.
#include <algorithm>

#include "swf/avm1/interp.h"
#include "swf/avm1/xml.h"

namespace swf {
namespace avm1 {

// Reports the objects this node refers to. The first three may be null and are passed on as such,
// so the receiver has to accept null. `parent` is among them, so from one node the whole tree can
// be reached. A new Object* member must be added here as well.
void XmlNode::visit(std::vector<Object*>& out) const {
    out.insert(out.end(), {attributes, parent, child_nodes});
    out.insert(out.end(), children.begin(), children.end());
    if (value.type == Value::Obj) out.push_back(value.obj);
}

void XmlDocument::visit(std::vector<Object*>& out) const {
    XmlNode::visit(out);
    out.push_back(id_map);
}

// Null for a null object, one without native data or one with data of another kind; a document
// passes, as it derives from XmlNode. The pointer holds only until the object's `data` is
// replaced, which both constructors do.
XmlNode* xml_node(Object* o) { return o ? dynamic_cast<XmlNode*>(o->data.get()) : nullptr; }

// The node starts without parent, children or attributes; linking it is up to the caller.
Object* new_xml_node(Vm& vm, uint8_t type, const Value& value) {
    Object* o = vm.new_object(vm.proto(Proto::XMLNode));
    if (!o) return nullptr;
    auto node = std::make_unique<XmlNode>();
    node->type = type;
    node->value = value;
    o->data = std::move(node);
    return o;
}

Object* xml_attributes(Vm& vm, Object* node) {
    XmlNode* n = xml_node(node);
    // If the allocation fails the field stays null, so a later call tries again.
    if (n && !n->attributes) n->attributes = vm.new_object(nullptr);  // a bare object: only the attributes show
    return n ? n->attributes : nullptr;
}

// childNodes hands out one array per node and writes it anew after every
// change of the children (what a script put in it is lost then).
void xml_children_changed(Vm& vm, Object* node) {
    XmlNode* n = xml_node(node);
    // Until a script asks for childNodes there is no array, and changes to the tree skip this
    // work.
    if (!n || !n->child_nodes) return;
    vm.charge(n->children.size());
    Args children;
    for (Object* c : n->children) children.push_back(Value::object(c));
    set_elements(vm, n->child_nodes, children);
}

namespace {

// Starts at `node` itself, so a node counts as its own ancestor and xml_insert() refuses to put it
// into itself. The loop ends because the tree has no cycles, which this very test preserves.
bool is_ancestor(Object* maybe, Object* node) {
    for (Object* a = node; a; a = xml_node(a)->parent)
        if (a == maybe) return true;
    return false;
}

}  // namespace

bool xml_insert(Vm& vm, Object* parent, Object* child, Object* before) {
    XmlNode* p = xml_node(parent);
    XmlNode* c = xml_node(child);
    // Checked before anything changes, so a refused child keeps its place in its old tree.
    if (!p || !c || is_ancestor(child, parent)) return false;
    // Must come before the search: when the child already stands under `parent`, taking it out
    // shifts the positions after it and would spoil an iterator found earlier.
    xml_remove(vm, child);
    // A `before` that is not among the children gives end(), so the child is appended.
    auto at = std::find(p->children.begin(), p->children.end(), before);
    p->children.insert(before ? at : p->children.end(), child);
    c->parent = parent;
    xml_children_changed(vm, parent);
    return true;
}

// Takes the node out together with everything below it, since its own `children` are untouched. A
// node without a parent is left as it is. Its `place` may now be out of date, which sibling()
// allows for.
void xml_remove(Vm& vm, Object* node) {
    XmlNode* n = xml_node(node);
    if (!n || !n->parent) return;
    Object* parent = n->parent;
    XmlNode* p = xml_node(parent);
    p->children.erase(std::remove(p->children.begin(), p->children.end(), node), p->children.end());
    // Both sides of the link are cleared before the old parent's array is rewritten, so that array
    // shows the finished state.
    n->parent = nullptr;
    xml_children_changed(vm, parent);
}

void xml_clear(Vm& vm, Object* node) {
    XmlNode* n = xml_node(node);
    if (!n) return;
    // Done in one pass. Calling xml_remove() for each child would shift the list and rewrite the
    // childNodes array each time. The children keep their own subtrees.
    for (Object* c : n->children) xml_node(c)->parent = nullptr;
    n->children.clear();
    xml_children_changed(vm, node);
}

// Looks at each source character once, so the '&' of an entity just written is not escaped again:
// a<b gives a&lt;b. The parser's unescape() reverses it.
std::string xml_escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += ch;
        }
    }
    return out;
}

namespace {

// The attributes in the order for..in lists them, as toString writes them.
std::vector<std::pair<std::string, Value>> attribute_list(Vm& vm, Object* attributes) {
    std::vector<std::pair<std::string, Value>> out;
    if (!attributes) return out;
    std::vector<std::string> names = vm.enumerable_names(attributes);
    // Walks the names backwards. For a="1" b="2" the parser defined b before a, so going from last
    // to first gives the order of the text again.
    for (size_t i = names.size(); i-- > 0;)
        out.emplace_back(names[i], vm.get_member(Value::object(attributes), names[i]));
    return out;
}

// The name and attributes; what closes the tag depends on the children.
void open_tag(Vm& vm, XmlNode* n, std::string* out) {
    *out += '<' + n->value.str();
    // Values are escaped, names are written as they are. The tag is left without its end, because
    // xml_text() chooses between " />" and ">".
    for (auto& a : attribute_list(vm, n->attributes)) *out += ' ' + a.first + "=\"" + xml_escape(vm.to_string(a.second)) + '"';
}

}  // namespace

// Walks the tree depth first with its own stack. An element with the text "hi" is visited twice:
// the first visit writes the open tag and pushes the child, which writes "hi" and is popped; the
// second finds no child left, writes the close tag and pops the element.
std::string xml_text(Vm& vm, Object* node) {
    std::string out;
    // Each entry: a node and how many of its children are written.
    std::vector<std::pair<Object*, size_t>> stack{{node, 0}};
    // Stops once the text has reached the limit, even with elements still open; their close tags
    // are then not written.
    while (!stack.empty() && out.size() < kMaxString) {
        auto& top = stack.back();
        XmlNode* n = xml_node(top.first);
        // False for a document root, so its children are written without a tag around them.
        bool named = n->type == kXmlElement && n->value.type == Value::String;
        // Every type other than 1 is written as text, and children of such a node are not visited.
        if (n->type != kXmlElement) {
            out += xml_escape(n->value.type == Value::String ? n->value.str() : std::string());
            stack.pop_back();
            continue;
        }
        // A count of 0 means the node has not been opened: pushing the first child raises it to 1.
        // An element without children comes through here once, is written as in "<br />" and
        // popped below.
        if (top.second == 0 && named) {
            open_tag(vm, n, &out);
            n = xml_node(top.first);  // an attribute's getter may have rebuilt the node
            out += n->children.empty() ? " />" : ">";
        }
        if (top.second < n->children.size()) {
            // The count goes up before the push, because emplace_back() may move the stack's
            // storage and leave `top` dangling.
            Object* child = n->children[top.second++];
            stack.emplace_back(child, 0);
            continue;
        }
        // Must agree with the choice made at the open tag: an element that got " />" has no close
        // tag.
        if (named && !n->children.empty()) out += "</" + n->value.str() + '>';
        stack.pop_back();
    }
    vm.charge(out.size());
    cap(&out);
    return out;
}

namespace {

// Also used on arguments, where null means the script passed something that is not a node.
Object* self_node(const Value& self) { return xml_node(self) ? self.obj : nullptr; }

// The properties keep two cases apart: null for a node that has no such neighbour, undefined when
// `self` is not a node.
Value node_or_null(Object* o) { return o ? Value::object(o) : Value::null(); }

// A node whose type or name a constructor changes leaves its tree first.
void detach(Vm& vm, Object* o) {
    if (!xml_node(o)) return;
    // The native data holding these links is about to be replaced. Both directions have to go, or
    // the old parent would list a node that names no parent, and the children would name a parent
    // that does not list them.
    xml_remove(vm, o);
    xml_clear(vm, o);
}

// new XMLNode(type, value): an element named `value` (type 1) or a text
// node (any other type); without both arguments an empty text node.
Value node_ctor(Vm& vm, const Value& self, Args& a) {
    if (self.type != Value::Obj) return Value();
    detach(vm, self.obj);
    auto n = std::make_unique<XmlNode>();
    n->value = Value::string("");
    if (a.size() >= 2) {
        // Keeps the low 8 bits: 257 becomes 1, an element. Other numbers are stored too and
        // returned by nodeType, while such a node is written out as text.
        n->type = uint8_t(to_int32(vm.to_num(a[0])));
        n->value = Value::string(vm.to_string(a[1]));
    }
    self.obj->data = std::move(n);
    return Value();
}

Value get_node_type(Vm&, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    return n ? Value::number(n->type) : Value();
}

// Null for text nodes, for a document without a name and for a `self` that is not a node.
Value name_of(const Value& self) {
    XmlNode* n = xml_node(self);
    return n && n->type == kXmlElement && n->value.type == Value::String ? n->value : Value::null();
}

Value get_node_name(Vm&, const Value& self, Args&) { return name_of(self); }

Value get_node_value(Vm&, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    return n && n->type != kXmlElement && n->value.type == Value::String ? n->value : Value::null();
}

// nodeName and nodeValue write the same thing: the name of an element,
// the text of any other node. Undefined changes nothing.
Value set_node_value(Vm& vm, const Value& self, Args& a) {
    // Giving a document a name makes it a named element for toString, which then writes a tag
    // around its children.
    XmlNode* n = xml_node(self);
    if (n && arg(a, 0).type != Value::Undefined) n->value = Value::string(vm.to_string(a[0]));
    return Value();
}

// "ns:name" splits at the first colon when something follows it.
size_t prefix_end(const std::string& name) {
    // "a:b" gives 1. "a:" has nothing after the colon and counts as a name without a prefix; ":b"
    // gives 0, an empty prefix.
    size_t colon = name.find(':');
    return colon != std::string::npos && colon + 1 < name.size() ? colon : std::string::npos;
}

Value get_local_name(Vm&, const Value& self, Args&) {
    Value name = name_of(self);
    if (name.type != Value::String) return name;
    size_t end = prefix_end(name.str());
    // For "svg:rect" the colon is at 3, so the rest from 4 on is "rect".
    return end == std::string::npos ? name : Value::string(name.str().substr(end + 1));
}

// An element without a prefix gives an empty string and a node without a name gives null;
// get_namespace_uri() relies on the difference.
Value prefix_of(const Value& self) {
    Value name = name_of(self);
    if (name.type != Value::String) return name;
    size_t end = prefix_end(name.str());
    return Value::string(end == std::string::npos ? std::string() : name.str().substr(0, end));
}

Value get_prefix(Vm&, const Value& self, Args&) { return prefix_of(self); }

// The value of the nearest xmlns attribute for `prefix` ("" matches any).
Value namespace_for(Vm& vm, Object* node, const std::string& prefix) {
    // Climbs from the node towards the root and returns the first match, so an inner declaration
    // hides an outer one.
    for (Object* o = node; o; o = xml_node(o)->parent)
        for (auto& attr : attribute_list(vm, xml_node(o)->attributes)) {
            const std::string& k = attr.first;
            if (k.compare(0, 5, "xmlns") != 0) continue;
            // In "xmlns:svg" the colon is at 5 and the prefix starts at 6. The size test demands
            // at least one character after the colon.
            if (prefix.empty() || (k.size() > 6 && k[5] == ':' && k.compare(6, std::string::npos, prefix) == 0))
                return attr.second;
        }
    return Value::null();
}

Value get_namespace_uri(Vm& vm, const Value& self, Args&) {
    Object* o = self_node(self);
    if (!o) return Value();
    Value prefix = prefix_of(self);
    if (prefix.type != Value::String) return Value::null();
    Value uri = namespace_for(vm, o, prefix.str());
    // With no declaration found this property is an empty string, whereas getNamespaceForPrefix
    // passes the null on.
    return uri.type == Value::Null ? Value::string("") : uri;
}

Value get_namespace_for_prefix(Vm& vm, const Value& self, Args& a) {
    Object* o = self_node(self);
    return o && !a.empty() ? namespace_for(vm, o, vm.to_string(a[0])) : Value();
}

// The search of namespace_for() the other way round: it compares the values and answers with the
// name. "xmlns:svg" gives "svg", a plain "xmlns" an empty string.
Value get_prefix_for_namespace(Vm& vm, const Value& self, Args& a) {
    Object* o = self_node(self);
    if (!o || a.empty()) return Value();
    std::string uri = vm.to_string(a[0]);
    for (Object* p = o; p; p = xml_node(p)->parent)
        for (auto& attr : attribute_list(vm, xml_node(p)->attributes)) {
            const std::string& k = attr.first;
            if (k.compare(0, 5, "xmlns") != 0 || vm.to_string(attr.second) != uri) continue;
            return Value::string(k.size() > 5 && k[5] == ':' ? k.substr(6) : std::string());
        }
    return Value::null();
}

Value get_child_nodes(Vm& vm, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    if (!n) return Value();
    if (!n->child_nodes) {
        // The array must be stored first, as xml_children_changed() does nothing without one.
        // Later reads return this same array.
        n->child_nodes = vm.new_array({});
        xml_children_changed(vm, self.obj);
    }
    return Value::object(n->child_nodes);
}

Value get_first_child(Vm&, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    return n ? node_or_null(n->children.empty() ? nullptr : n->children.front()) : Value();
}

Value get_last_child(Vm&, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    return n ? node_or_null(n->children.empty() ? nullptr : n->children.back()) : Value();
}

Value get_parent_node(Vm&, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    return n ? node_or_null(n->parent) : Value();
}

// The node `step` places away among its parent's children. Where the node
// stood last time is tried first: a loop over nextSibling stays linear.
Value sibling(Vm& vm, const Value& self, int step) {
    XmlNode* n = xml_node(self);
    if (!n) return Value();
    if (!n->parent) return Value::null();
    const std::vector<Object*>& kids = xml_node(n->parent)->children;
    // `place` is a hint and may be stale after the tree has changed, so it counts only if the node
    // really stands there. Otherwise the list is searched, and the cost charged is the distance
    // searched.
    if (n->place >= kids.size() || kids[n->place] != self.obj) {
        auto at = std::find(kids.begin(), kids.end(), self.obj);
        vm.charge(size_t(at - kids.begin()));
        if (at == kids.end()) return Value::null();
        n->place = size_t(at - kids.begin());
    }
    size_t i = n->place;
    // Both ends are checked before `i + step` is used as an index, since with step -1 at position
    // 0 the unsigned sum would wrap.
    if ((step < 0 && i == 0) || (step > 0 && i + 1 >= kids.size())) return Value::null();
    XmlNode* next = xml_node(kids[i + step]);
    // Hands the hint on. In a loop over nextSibling the node at 0 sets 1 in its neighbour, that
    // one sets 2 in the next, and each later call finds its place without a search.
    if (next) next->place = i + step;
    return Value::object(kids[i + step]);
}

Value get_previous_sibling(Vm& vm, const Value& self, Args&) { return sibling(vm, self, -1); }
Value get_next_sibling(Vm& vm, const Value& self, Args&) { return sibling(vm, self, 1); }

// Makes the object on first use. It is the node's own, not a copy, so what a script writes to it
// shows up in toString.
Value get_attributes(Vm& vm, const Value& self, Args&) {
    Object* o = self_node(self);
    return o ? Value::object(xml_attributes(vm, o)) : Value();
}

// Nodes already among this node's children stay where they are.
Value append_child(Vm& vm, const Value& self, Args& a) {
    Object* o = self_node(self);
    Object* child = self_node(arg(a, 0));
    // xml_insert() also refuses a child that is an ancestor of this node. That result is dropped,
    // so the script gets undefined either way.
    if (o && child && xml_node(child)->parent != o) xml_insert(vm, o, child, nullptr);
    return Value();
}

Value insert_before(Vm& vm, const Value& self, Args& a) {
    Object* o = self_node(self);
    Object* child = self_node(arg(a, 0));
    Object* before = self_node(arg(a, 1));
    // `before` must be a child of this node and `child` must not be, so the two differ and
    // xml_insert() finds `before` in the list. Children are not reordered within one parent this
    // way.
    if (o && child && before && xml_node(child)->parent != o && xml_node(before)->parent == o)
        xml_insert(vm, o, child, before);
    return Value();
}

Value remove_node(Vm& vm, const Value& self, Args&) {
    if (Object* o = self_node(self)) xml_remove(vm, o);
    return Value();
}

Value has_child_nodes(Vm&, const Value& self, Args&) {
    XmlNode* n = xml_node(self);
    return n ? Value::boolean(!n->children.empty()) : Value();
}

// A node like this one, with copies of its attributes; `deep` copies the
// nodes below it too.
Object* copy_node(Vm& vm, Object* from) {
    // `from` must be a node; it is not checked. Null means the budget was reached. Copying a
    // document gives a plain node without a name, with no declaration, doctype or idMap.
    XmlNode* n = xml_node(from);
    Object* o = new_xml_node(vm, n->type, n->value);
    if (!o || !n->attributes) return o;
    Object* attrs = xml_attributes(vm, o);
    if (!attrs) return nullptr;
    // Defined in the order they are listed, so the copy lists its attributes like the original.
    for (const std::string& name : vm.enumerable_names(n->attributes))
        vm.define(attrs, name, vm.get_member(Value::object(n->attributes), name), 0);
    return o;
}

// The copy has no parent. A shallow one holds just the node and its attributes.
Value clone_node(Vm& vm, const Value& self, Args& a) {
    Object* o = self_node(self);
    if (!o) return Value();
    Object* top = copy_node(vm, o);
    if (!top || !to_boolean(arg(a, 0), vm.version())) return Value::object(top);
    std::vector<std::pair<Object*, Object*>> work{{o, top}};  // (original, copy) whose children are due
    while (!work.empty()) {
        // The stack takes the last pair first, yet order is kept: all copies of one node's
        // children are appended here in sequence before any of them is taken up. Linking directly
        // is enough, as the copies are new and have no childNodes array to refresh.
        auto [from, to] = work.back();
        work.pop_back();
        for (Object* child : xml_node(from)->children) {
            Object* c = copy_node(vm, child);
            // Past the budget the script gets the part copied so far.
            if (!c) return Value::object(top);
            xml_node(c)->parent = to;
            xml_node(to)->children.push_back(c);
            work.emplace_back(child, c);
        }
    }
    return Value::object(top);
}

Value node_to_string(Vm& vm, const Value& self, Args&) {
    Object* o = self_node(self);
    return Value::string(o ? xml_text(vm, o) : std::string());
}

}  // namespace

// The properties given a null setter are worked out from the links when read; the tree itself
// changes through the methods below. nodeName and nodeValue share one setter, since both are
// stored in `value`.
void install_xml_node(Vm& vm) {
    Object* node = vm.new_object(vm.proto(Proto::Object));
    vm.define_class("XMLNode", node_ctor, node, Proto::XMLNode);
    vm.property(node, "nodeType", get_node_type, nullptr);
    vm.property(node, "nodeName", get_node_name, set_node_value);
    vm.property(node, "nodeValue", get_node_value, set_node_value);
    vm.property(node, "localName", get_local_name, nullptr);
    vm.property(node, "prefix", get_prefix, nullptr);
    vm.property(node, "namespaceURI", get_namespace_uri, nullptr);
    vm.property(node, "childNodes", get_child_nodes, nullptr);
    vm.property(node, "firstChild", get_first_child, nullptr);
    vm.property(node, "lastChild", get_last_child, nullptr);
    vm.property(node, "parentNode", get_parent_node, nullptr);
    vm.property(node, "previousSibling", get_previous_sibling, nullptr);
    vm.property(node, "nextSibling", get_next_sibling, nullptr);
    vm.property(node, "attributes", get_attributes, nullptr);
    vm.methods(node, {{"appendChild", append_child},
                      {"insertBefore", insert_before},
                      {"removeNode", remove_node},
                      {"cloneNode", clone_node},
                      {"hasChildNodes", has_child_nodes},
                      {"getNamespaceForPrefix", get_namespace_for_prefix},
                      {"getPrefixForNamespace", get_prefix_for_namespace},
                      {"toString", node_to_string}});
}

}  // namespace avm1
}  // namespace swf
