// Writes the master item-name file from its text source:
//   MakeMasterTree <master-items.txt> <output file>
// The text format is described at the top of resources/master-items.txt.

#include "lib/Tree.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <set>
#include <vector>

namespace {
using namespace zl;

// Reads an indented text listing of item nodes and writes it out as a tree file, with ids below
// this constant. BuildTree walks the text line by line, skipping blanks and '#' lines, takes a
// "revision N" line, and hangs each "depth id flags name" line under the last node seen one level
// up; ApplyFlags sets the node's kind and flag bits. Every problem is collected with its line
// number instead of stopping at the first, and main writes the file only when none were found.
constexpr std::int32_t kFirstUserItemId = 44000000;

struct Problem {
    int line;
    QString what;
};

// A lone "-" means no flags. "income" and "transfer" both overwrite the kind bits, so the later
// one in the list wins. An unknown flag returns false, and the flags before it stay set.
bool ApplyFlags(const QString& flags, TNode& node) {
    if (flags == u"-")
        return true;
    for (const QString& flag : flags.split(u',')) {
        if (flag == u"income")
            node.flagsA = static_cast<std::uint8_t>((node.flagsA & ~NodeFlagA::kKindMask) | 1);
        else if (flag == u"transfer")
            node.flagsA = static_cast<std::uint8_t>((node.flagsA & ~NodeFlagA::kKindMask) | 2);
        else if (flag == u"protected")
            node.flagsA |= NodeFlagA::kProtected;
        else if (flag == u"open")
            node.flagsB |= NodeFlagB::kOpen;
        else
            return false;
    }
    return true;
}

// Builds the tree from the text; the problems found, none when it is sound.
std::vector<Problem> BuildTree(const QString& source, Tree& tree) {
    std::vector<Problem> problems;
    // The parent of a depth-d node is path[d-1]. For example, path = [root] takes a depth-1 node
    // and grows to size 2. After that, depth 2 is accepted but depth 3 is refused, because 3 >
    // path.size().
    std::vector<TNode*> path{tree.Root()}; // path[d] = the last node of depth d
    std::set<std::int32_t> ids;
    std::set<QString> names;
    std::int32_t revision = -1;
    const QStringList lines = source.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (fields.size() == 2 && fields[0] == u"revision") {
            bool ok = false;
            revision = fields[1].toInt(&ok);
            if (!ok)
                problems.push_back({lineNo, QStringLiteral("bad revision")});
            continue;
        }
        if (fields.size() < 4) {
            problems.push_back({lineNo, QStringLiteral("expected: depth id flags name")});
            continue;
        }
        bool depthOk = false;
        bool idOk = false;
        const int depth = fields[0].toInt(&depthOk);
        const std::int32_t id = fields[1].toInt(&idOk);
        // The name is everything from the fourth field onward, so it may contain spaces.
        const QString name = line.section(QRegularExpression(QStringLiteral("\\s+")), 3).trimmed();
        if (!depthOk || depth < 1 || depth > kTreeMaxDepth ||
            depth > static_cast<int>(path.size())) {
            problems.push_back(
                {lineNo, QStringLiteral("depth must be 1 to one below the node before")});
            continue;
        }
        if (!idOk || id < kFirstItemId || id >= kFirstUserItemId || !ids.insert(id).second)
            problems.push_back({lineNo, QStringLiteral("id must be unique, 40000000 to 43999999")});
        // The revision must come before the node lines: a node read earlier is checked against -1
        // and reported.
        if (revision < 0 || id > revision)
            problems.push_back(
                {lineNo, QStringLiteral("id above the revision (or no revision yet)")});
        if (name.isEmpty() || name.size() > kTreeMaxTextUnits || !names.insert(name).second)
            problems.push_back({lineNo, QStringLiteral("name must be unique, 1 to 127 units")});

        // Cutting path to the node's depth drops deeper branches, so the next node attaches under
        // the right ancestor. A node with a bad id or name is still added, so the depths of later
        // lines still resolve.
        path.resize(static_cast<std::size_t>(depth));
        TNode* node = path.back()->AppendChild(tree.NewNode(name.toStdU16String(), id));
        if (!ApplyFlags(fields[2], *node))
            problems.push_back({lineNo, QStringLiteral("unknown flag in ") + fields[2]});
        path.push_back(node);
    }
    if (revision < 0)
        problems.push_back({0, QStringLiteral("no revision line")});
    tree.SetRevision(revision);
    return problems;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeMasterTree <master-items.txt> <output file>\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    zl::Tree tree;
    const std::vector<Problem> problems = BuildTree(QString::fromUtf8(file.readAll()), tree);
    for (const Problem& p : problems)
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], p.line, qPrintable(p.what));
    if (!problems.empty())
        return 1;
    if (!tree.WriteFile(zl::MString(QString::fromLocal8Bit(argv[2]).toStdU16String()))) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
