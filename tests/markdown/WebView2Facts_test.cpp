// The hand-made WebView2 declarations held against the facts of the SDK's own header, kept in
// tests/data/markdown/webview2_facts.txt: every IID, every base, and every method's vtable slot, name and
// parameter kinds as the compiler lays them out, the enumeration values, the structure members and the
// loader's entry points. The fake runtime is built from the same declarations, so only this table can
// see a wrong slot or IID.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "WebView2Declared.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// ---- The facts file ----

struct FactMethod {
    std::string name, types;  // the parameter types as the SDK writes them, comma-separated
};

struct FactInterface {
    std::string base, iid;
    std::map<int, FactMethod> methods;  // by vtable slot
};

struct Facts {
    std::map<std::string, FactInterface> interfaces;
    std::map<std::string, std::string> enumConstants;  // "ENUM CONSTANT" -> value
    std::map<std::string, std::string> structures;     // name -> "TYPE Member, TYPE Member"
    std::map<std::string, std::string> loader;         // name -> parameter types
};

// The parts between the separators, each trimmed of spaces.
std::vector<std::string> Parts(std::string_view text, char separator) {
    std::vector<std::string> parts = Split(text, separator);
    for (std::string& part : parts) part = Trim(part);
    return parts;
}

bool IsNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "NAME(TYPES)" split into its name and the types between the brackets; false when it is not that shape.
bool NameAndTypes(std::string_view text, std::string* name, std::string* types) {
    const size_t open = text.find('(');
    if (open == std::string_view::npos || open == 0 || text.back() != ')') return false;
    *name = Trim(text.substr(0, open));
    *types = Trim(text.substr(open + 1, text.size() - open - 2));
    return !name->empty();
}

// Reads the facts, one to a line: "interface NAME : BASE {IID}" opens an interface whose methods follow
// as "SLOT NAME(TYPES)"; "enum ENUMERATION CONSTANT = VALUE", "struct NAME { TYPE Member; ... }" and
// "loader NAME(TYPES)" stand alone. Lines starting with "#" are notes. A line of no known shape is
// returned in *unread, so that a slip in the file is told rather than passed over.
Facts ReadFacts(const std::string& text, std::vector<std::string>* unread) {
    Facts facts;
    FactInterface* current = nullptr;
    std::istringstream lines(text);
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> words = Split(line, ' ', true);
        std::string name, types;
        bool read = false;
        if (words[0] == "interface") {
            current = nullptr;
            // interface, NAME, ":", BASE, "{IID}"
            if (words.size() == 5 && words[2] == ":" && words[4].size() > 2 && words[4].front() == '{' &&
                words[4].back() == '}') {
                current = &facts.interfaces[words[1]];
                current->base = words[3];
                current->iid = words[4].substr(1, words[4].size() - 2);
                read = true;
            }
        } else if (IsNumber(words[0])) {
            if (current && NameAndTypes(std::string_view(line).substr(words[0].size()), &name, &types)) {
                current->methods[std::stoi(words[0])] = FactMethod{name, types};
                read = true;
            }
        } else if (words[0] == "enum") {
            current = nullptr;
            if (words.size() == 5 && words[3] == "=") {
                facts.enumConstants[words[1] + " " + words[2]] = words[4];
                read = true;
            }
        } else if (words[0] == "struct") {
            current = nullptr;
            const size_t open = line.find('{');
            if (words.size() > 3 && open != std::string::npos && line.back() == '}') {
                facts.structures[words[1]] = Trim(std::string_view(line).substr(open + 1, line.size() - open - 2));
                read = true;
            }
        } else if (words[0] == "loader") {
            current = nullptr;
            if (NameAndTypes(std::string_view(line).substr(words[0].size()), &name, &types)) {
                facts.loader[name] = types;
                read = true;
            }
        }
        if (!read) unread->push_back(line);
    }
    return facts;
}

// How the SDK's parameter type is passed, in the kinds of wv2layout::KindOf.
std::string KindOfType(std::string type, const std::set<std::string>& structures) {
    if (type.rfind("const ", 0) == 0) type.erase(0, 6);
    if (!type.empty() && type.back() == '*') return "p";
    static const std::set<std::string> pointers = {"LPWSTR", "LPCWSTR", "PCWSTR", "HWND"};
    static const std::set<std::string> int32s = {"BOOL", "int", "INT", "INT32", "UINT", "UINT32", "HRESULT"};
    if (pointers.count(type)) return "p";
    if (int32s.count(type)) return "i4";
    if (type == "UINT64") return "i8";
    if (type == "double") return "d";
    if (type == "RECT" || type == "POINT" || type == "EventRegistrationToken" || structures.count(type)) return type;
    // The SDK's enumerations: upper-case names of its own.
    if (type.rfind("COREWEBVIEW2_", 0) == 0) return "i4";
    return "unknown type " + type;
}

std::string KindsOfTypes(const std::string& types, const std::set<std::string>& structures) {
    if (types.empty()) return "";
    std::string kinds;
    for (const std::string& type : Parts(types, ','))
        kinds += (kinds.empty() ? "" : ",") + KindOfType(type, structures);
    return kinds;
}

size_t SizeOfType(const std::string& type) {
    if (type == "BYTE") return 1;
    if (type == "UINT32" || type == "BOOL" || type == "INT32") return 4;
    return 0;
}

std::string GuidText(const IID& iid) {
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", iid.Data1, iid.Data2,
                  iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    return text;
}

}  // namespace

TEST(WebView2Facts, TheGuidHelperReadsTheDocumentationsForm) {
    // The one conversion every IID below goes through, and the slot reading of the layout table.
    const IID iid = wv2::Guid("0123abcd-4567-89ef-fedc-ba9876543210");
    EXPECT_EQ(GuidText(iid), "0123abcd-4567-89ef-fedc-ba9876543210");
    EXPECT_EQ(wv2layout::Method("Release", &IUnknown::Release).slot, 2);
    EXPECT_EQ(wv2layout::Method("x", &ICoreWebView2Settings::get_IsScriptEnabled).slot, 3);
}

TEST(WebView2Facts, EveryDeclarationMatchesTheSdk) {
    const std::wstring path = testsupport::FixturePath(L"markdown\\webview2_facts.txt");
    std::string text;
    DWORD error = 0;
    ASSERT_TRUE(ReadWholeFile(path, text, &error)) << ToUtf8(path) << " error " << error;
    std::vector<std::string> unread;
    const Facts facts = ReadFacts(text, &unread);
    EXPECT_EQ(unread, std::vector<std::string>{}) << "lines of the facts file of no known shape";
    ASSERT_GT(facts.interfaces.size(), 50u) << "the facts file reads as nearly empty: " << ToUtf8(path);

    std::set<std::string> structureNames;
    for (const auto& [name, members] : facts.structures) structureNames.insert(name);
    std::vector<std::string> wrong;

    for (const wv2layout::Interface& declared : wv2layout::kInterfaces) {
        const auto found = facts.interfaces.find(declared.name);
        if (found == facts.interfaces.end()) {
            wrong.push_back(declared.name + ": not in the facts");
            continue;
        }
        const FactInterface& fact = found->second;
        if (declared.base != fact.base) wrong.push_back(declared.name + ": base " + declared.base + ", SDK " + fact.base);
        int expectedSlot = fact.methods.empty() ? -1 : fact.methods.begin()->first;
        for (const wv2layout::Method& method : declared.methods) {
            const std::string at = declared.name + "::" + method.name + " (slot " + std::to_string(method.slot) + ")";
            // The declarations list a vtable from its start, leaving no slot out.
            if (method.slot != expectedSlot)
                wrong.push_back(at + ": expected at slot " + std::to_string(expectedSlot));
            expectedSlot = method.slot + 1;
            const auto slot = fact.methods.find(method.slot);
            if (slot == fact.methods.end()) {
                wrong.push_back(at + ": the SDK has no method there");
                continue;
            }
            if (slot->second.name != method.name) wrong.push_back(at + ": the SDK has " + slot->second.name + " there");
            const std::string kinds = KindsOfTypes(slot->second.types, structureNames);
            if (kinds != method.kinds)
                wrong.push_back(at + ": parameters passed as " + method.kinds + ", SDK " + kinds + " (" +
                                slot->second.types + ")");
        }
    }

    for (const wv2layout::Iid& declared : wv2layout::kIids) {
        const auto found = facts.interfaces.find(declared.name);
        if (found == facts.interfaces.end()) wrong.push_back("IID_" + declared.name + ": not in the facts");
        else if (GuidText(declared.iid) != found->second.iid)
            wrong.push_back("IID_" + declared.name + ": " + GuidText(declared.iid) + ", SDK " + found->second.iid);
    }

    for (const wv2layout::EnumConstant& declared : wv2layout::kEnumConstants) {
        const auto found = facts.enumConstants.find(declared.enumeration + " " + declared.name);
        if (found == facts.enumConstants.end()) wrong.push_back(declared.name + ": not in the facts");
        else if (found->second != std::to_string(declared.value))
            wrong.push_back(declared.name + ": " + std::to_string(declared.value) + ", SDK " + found->second);
    }

    for (const wv2layout::Structure& declared : wv2layout::kStructures) {
        const auto found = facts.structures.find(declared.name);
        if (found == facts.structures.end()) {
            wrong.push_back(declared.name + ": not in the facts");
            continue;
        }
        const std::vector<std::string> members = Parts(found->second, ';');
        std::string ours, theirs;
        size_t next = 0;
        for (const wv2layout::Member& member : declared.members) {
            ours += " " + member.name + ":" + std::to_string(member.size) + (member.offset == next ? "" : "(padded)");
            next = member.offset + member.size;
        }
        for (const std::string& member : members) {
            const std::vector<std::string> words = Split(member, ' ', true);
            if (words.size() == 2) theirs += " " + words[1] + ":" + std::to_string(SizeOfType(words[0]));
        }
        if (ours != theirs) wrong.push_back(declared.name + ":" + ours + ", SDK" + theirs);
    }

    for (const wv2layout::Function& declared : wv2layout::kLoader) {
        const auto found = facts.loader.find(declared.name);
        if (found == facts.loader.end()) wrong.push_back(declared.name + ": not in the facts");
        else if (KindsOfTypes(found->second, structureNames) != declared.kinds)
            wrong.push_back(declared.name + ": parameters passed as " + declared.kinds + ", SDK " + found->second);
    }

    std::string report;
    for (const std::string& line : wrong) report += line + "\n";
    EXPECT_EQ(report, "");
}
