// Writes the program's character-set tables (Cp932Data.cpp, EucJpData.cpp,
// SingleByteData.cpp, in the folder given as the one argument) from glibc's
// iconv, in the form TextTableData.h describes. Not part of the build: run
// it through scripts/gen-text-tables.sh when the tables are to change, and
// commit what it writes. Linux (glibc) only.
#include "GlibcTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gnu/libc-version.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tarnwick::texttables::glibc::None;

// A stretch of consecutive code points at least this long becomes a run of
// its own; shorter ones are cheaper listed.
constexpr size_t SequentialRun = 6;

struct Run {
    unsigned code, count, point;
    bool listed;
};

struct Table {
    std::vector<Run> runs;
    std::vector<unsigned> points;
};

// The runs of `decode` (code -> code point or None) over codes [0, size).
Table compress(const std::vector<std::uint32_t>& decode) {
    Table t;
    const unsigned size = static_cast<unsigned>(decode.size());
    unsigned code = 0;
    while (code < size) {
        if (decode[code] == None) {
            ++code;
            continue;
        }
        unsigned blockEnd = code;
        while (blockEnd < size && decode[blockEnd] != None)
            ++blockEnd;
        // [code, blockEnd): consecutive codes that all decode.
        while (code < blockEnd) {
            unsigned seqEnd = code + 1;
            while (seqEnd < blockEnd && decode[seqEnd] == decode[seqEnd - 1] + 1)
                ++seqEnd;
            if (seqEnd - code >= SequentialRun) {
                t.runs.push_back({code, seqEnd - code, decode[code], false});
                code = seqEnd;
                continue;
            }
            // Listed up to the next sequential stretch or the block's end.
            unsigned listEnd = code;
            while (listEnd < blockEnd) {
                unsigned s = listEnd + 1;
                while (s < blockEnd && decode[s] == decode[s - 1] + 1)
                    ++s;
                if (s - listEnd >= SequentialRun)
                    break;
                listEnd = s;
            }
            if (!t.runs.empty() && t.runs.back().listed &&
                t.runs.back().code + t.runs.back().count == code) {
                t.runs.back().count += listEnd - code;
            } else {
                t.runs.push_back(
                    {code, listEnd - code, static_cast<unsigned>(t.points.size()), true});
            }
            for (unsigned c = code; c < listEnd; ++c)
                t.points.push_back(decode[c]);
            code = listEnd;
        }
    }
    if (t.points.size() > 0xFFFF) {
        std::cerr << "a table lists more code points than a run can index\n";
        std::exit(1);
    }
    return t;
}

// The encoding the tables' rule gives: each code point the lowest code of
// each table in turn (`tables`, each with the value its codes carry).
struct Source {
    const std::vector<std::uint32_t>* decode;
    std::uint32_t tag; // or'ed into the code
};
std::vector<std::uint32_t> ruleEncoding(const std::vector<Source>& sources) {
    std::vector<std::uint32_t> encode(0x10000, None);
    for (const Source& s : sources)
        for (size_t code = 0; code < s.decode->size(); ++code) {
            std::uint32_t c = (*s.decode)[code];
            if (c != None && encode[c] == None)
                encode[c] = s.tag | static_cast<std::uint32_t>(code);
        }
    return encode;
}

std::string hex(unsigned v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*X", digits, v);
    return b;
}

void writeTable(std::ostream& out, const std::string& name, const Table& t) {
    out << "constexpr Run " << name << "Runs[] = {\n";
    for (const Run& r : t.runs)
        out << "    {" << hex(r.code, 4) << ", " << r.count << ", "
            << (r.listed ? std::to_string(r.point) : hex(r.point, 4)) << ", "
            << (r.listed ? "true" : "false") << "},\n";
    out << "};\n";
    if (!t.points.empty()) {
        out << "constexpr std::uint16_t " << name << "Points[] = {\n";
        for (unsigned p : t.points)
            out << hex(p, 4) << ",";
        out << "\n};\n";
    }
}

void defineTable(std::ostream& out, const std::string& name, const Table& t) {
    out << "constinit const DecodeTable " << name << "{" << name << "Runs, "
        << (t.points.empty() ? std::string("{}") : name + "Points") << "};\n";
}

// The code points whose iconv encoding differs from the rule's.
void writeExceptions(std::ostream& out, const std::string& name,
                     const std::vector<std::uint32_t>& iconvEncode,
                     const std::vector<std::uint32_t>& rule, unsigned from) {
    out << "constexpr EncodeException " << name << "Exceptions[] = {\n";
    for (unsigned c = from; c < 0x10000; ++c) {
        if (tarnwick::texttables::glibc::isSurrogate(c) || iconvEncode[c] == rule[c])
            continue;
        out << "    {" << hex(c, 4) << ", "
            << (iconvEncode[c] == None ? std::string("NoCode") : hex(iconvEncode[c], 4)) << "},\n";
    }
    out << "};\n";
}

std::string header(const char* what) {
    return std::string("// Generated by scripts/gen-text-tables.sh from the ") + what +
           " tables of glibc " + gnu_get_libc_version() +
           "'s iconv; do not edit (see TextTableData.h).\n"
           "#include \"TextTableData.h\"\n\nnamespace tarnwick::texttables {\nnamespace {\n\n";
}

void save(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f.flush()) {
        std::cerr << "cannot write " << path << "\n";
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT-FOLDER\n";
        return 2;
    }
    namespace glibc = tarnwick::texttables::glibc;
    const std::string folder = argv[1];
    {
        glibc::Cp932 raw = glibc::readCp932();
        Table single = compress(raw.single), pair = compress(raw.pair);
        std::vector<std::uint32_t> rule = ruleEncoding({{&raw.single, 0}, {&raw.pair, 0}});
        std::ostringstream out;
        out << header("CP932");
        writeTable(out, "cp932Single", single);
        writeTable(out, "cp932Pair", pair);
        writeExceptions(out, "cp932", raw.encode, rule, 0);
        out << "\n} // namespace\n\n";
        defineTable(out, "cp932Single", single);
        defineTable(out, "cp932Pair", pair);
        out << "constinit const std::span<const EncodeException> cp932Encode{cp932Exceptions};\n";
        out << "\n} // namespace tarnwick::texttables\n";
        save(folder + "/Cp932Data.cpp", out.str());
    }
    {
        glibc::EucJp raw = glibc::readEucJp();
        Table pair = compress(raw.pair), triple = compress(raw.triple);
        std::vector<std::uint32_t> rule =
            ruleEncoding({{&raw.pair, 2u << 24}, {&raw.triple, 3u << 24 | 0x8F0000}});
        for (unsigned c = 0; c < 0x80; ++c)
            rule[c] = None; // ASCII is no table's business
        std::ostringstream out;
        out << header("EUC-JP-MS");
        writeTable(out, "eucJpPair", pair);
        writeTable(out, "eucJpTriple", triple);
        writeExceptions(out, "eucJp", raw.encode, rule, 0x80);
        out << "\n} // namespace\n\n";
        defineTable(out, "eucJpPair", pair);
        defineTable(out, "eucJpTriple", triple);
        out << "constinit const std::span<const EncodeException> eucJpEncode{eucJpExceptions};\n";
        out << "\n} // namespace tarnwick::texttables\n";
        save(folder + "/EucJpData.cpp", out.str());
    }
    {
        struct Set {
            const char* name;
            const char* glibcName;
        };
        const Set sets[] = {{"latin1", "ISO-8859-1"},
                            {"latin9", "ISO-8859-15"},
                            {"windows1252", "CP1252"},
                            {"ascii", "ASCII"}};
        std::ostringstream out;
        out << header("ISO-8859-1, ISO-8859-15, CP1252 and ASCII");
        std::vector<Table> tables;
        for (const Set& s : sets) {
            auto raw = glibc::readSingleByte(s.glibcName);
            tables.push_back(compress(std::vector<std::uint32_t>(raw.begin(), raw.end())));
            writeTable(out, s.name, tables.back());
        }
        out << "\n} // namespace\n\n";
        for (size_t k = 0; k < tables.size(); ++k)
            defineTable(out, sets[k].name, tables[k]);
        out << "\n} // namespace tarnwick::texttables\n";
        save(folder + "/SingleByteData.cpp", out.str());
    }
    return 0;
}
