// XML documents and their nodes as scripts see them (xml_node.cpp: the
// tree and XMLNode; xml.cpp: the parser and XML).
//
// Every node is a script object whose native data is an XmlNode. Links
// between nodes are plain pointers to those objects: a node is among its
// parent's children exactly when its `parent` names that parent, and no
// node is ever its own ancestor. Every walk of a tree is a loop, never a
// recursion, so a document nested a million deep costs memory (which the
// budget bounds), not native stack.
#pragma once
#include <string>
#include <vector>

#include "swf/avm1/builtins.h"

namespace swf {
namespace avm1 {

enum : uint8_t { kXmlElement = 1, kXmlText = 3 };

struct XmlNode : NativeData {
    uint8_t type = kXmlText;
    Value value;                    // an element's name, another node's text; undefined for a document
    Object* attributes = nullptr;   // made when first needed
    Object* parent = nullptr;
    std::vector<Object*> children;
    Object* child_nodes = nullptr;  // the array childNodes gives, kept in step with `children`
    size_t place = 0;               // where it last stood among its parent's children
    void visit(std::vector<Object*>& out) const override;
};

// A document: its root is an element without a name.
struct XmlDocument : XmlNode {
    std::string xml_decl, doctype;  // as written, empty when the text had none
    int status = 0;                 // of the last parse: 0, or one of the negative codes
    Object* id_map = nullptr;       // nodes by their "id" attribute
    void visit(std::vector<Object*>& out) const override;
};

XmlNode* xml_node(Object* o);
inline XmlNode* xml_node(const Value& v) { return v.type == Value::Obj ? xml_node(v.obj) : nullptr; }

// A new node with XMLNode's prototype (nullptr past the memory budget).
Object* new_xml_node(Vm& vm, uint8_t type, const Value& value);
// The node's attributes object, made when missing (nullptr past the budget).
Object* xml_attributes(Vm& vm, Object* node);
// Puts `child` among `parent`'s children before `before` (at the end when
// null), taking it from where it was. Refused (false) when `child` is
// `parent` or one of its ancestors.
bool xml_insert(Vm& vm, Object* parent, Object* child, Object* before);
void xml_remove(Vm& vm, Object* node);
// Brings the node's childNodes array up to date with its children.
void xml_children_changed(Vm& vm, Object* node);
// Takes every child from `node`.
void xml_clear(Vm& vm, Object* node);
// The markup of a node and all below it.
std::string xml_text(Vm& vm, Object* node);
// Text with & < > " ' written as the entities the player writes.
std::string xml_escape(const std::string& s);

}  // namespace avm1
}  // namespace swf
