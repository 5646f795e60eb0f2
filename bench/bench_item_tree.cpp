// The item-name tree page's two heavy edits on a generated book of 1,000,000
// entries (tools/BookMaker), offscreen: all data of an item with 100,000
// entries moved to another item (the old name kept out of the memos, as a
// "No" to the page's question gives), and an item dropped into another
// category through the tree model's drop, with a tree view over the model.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/Prompts.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/records/PromptsScope.h"
#include "tools/BookMaker.h"
#include "ui/pages/ItemTreeModel.h"

#include <QApplication>
#include <QMimeData>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 1'000'000;
constexpr int kMovedEntries = 100'000;
constexpr std::int32_t kExpensePart = 40000002; // 支出の部
constexpr std::int32_t kGroceries = 40001201;   // 食料品, in 食費
constexpr std::int32_t kFoodLast = 40001211;    // お酒, the last of 食費
constexpr std::int32_t kDailyFirst = 40001301;  // 消耗品, in 日用品

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("item_tree");
    return folder;
}

zl::dzCARGO& Book() {
    static zl::dzCARGO& book = zl::bench::MadeOpenBook(BenchFolder() / "book.dvb", kEntries);
    return book;
}

// Answers the reassignment's questions as a user keeping the memos as they are.
class KeepMemos final : public zl::Prompts {
public:
    void Tell(std::u16string_view) override {}
    bool Ask(std::u16string_view, zl::MessageKind) override { return true; }
    zl::Choice Choose(std::u16string_view) override { return zl::Choice::No; }
    bool AskLine(zl::MString&, zl::LineInputRequest&) override { return false; }
};

int EntriesOf(zl::dzCARGO& book, const zl::TNode* item) {
    return static_cast<int>(book.Records().CountOfKind(item->id).dated);
}

// One item of the expense part holding at least 100,000 entries: the
// generated items of the part gathered on the first of them.
zl::TNode* CrowdedItem(zl::dzCARGO& book, zl::Prompts& prompts) {
    zl::Tree& tree = book.ItemTree();
    zl::TNode* crowded = tree.FindById(kGroceries);
    const zl::PromptsScope scope(book, prompts);
    for (zl::TNode* n : zl::NodesBelow(tree.FindById(kExpensePart))) {
        if (EntriesOf(book, crowded) >= kMovedEntries)
            break;
        if (n != crowded && n->depth >= 4 && EntriesOf(book, n) > 0)
            book.ItemNames().ReassignItem(crowded, n, true);
    }
    return crowded;
}

void MoveAllDataOfAnItem(benchmark::State& state) {
    zl::dzCARGO& book = Book();
    KeepMemos prompts;
    zl::TNode* from = CrowdedItem(book, prompts);
    zl::TNode* to = book.ItemTree().AddNewChild(from->Parent(), u"付け替え先");
    const zl::PromptsScope scope(book, prompts);
    state.counters["entries"] = EntriesOf(book, from);
    for (auto _ : state) {
        benchmark::DoNotOptimize(book.ItemNames().ReassignItem(to, from, true));
        std::swap(from, to);
    }
}
BENCHMARK(MoveAllDataOfAnItem)->Unit(benchmark::kMillisecond);

// 食料品 dropped after the first item of 日用品 and back after the last of 食費.
void DropAnItemInAnotherCategory(benchmark::State& state) {
    zl::dzCARGO& book = Book();
    zl::ItemTreeModel model;
    model.SetBook(&book);
    QTreeView view;
    view.setModel(&model);
    view.expandAll();
    view.resize(400, 600);
    zl::Tree& tree = book.ItemTree();
    zl::TNode* dragged = tree.FindById(kGroceries);
    bool there = false;
    for (auto _ : state) {
        const zl::TNode* target = tree.FindById(there ? kFoodLast : kDailyFirst);
        const QModelIndex at = model.IndexOf(target);
        std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOf(dragged)}));
        if (!model.dropMimeData(data.get(), Qt::MoveAction, at.row() + 1, 0, at.parent())) {
            state.SkipWithError("the drop was refused");
            return;
        }
        there = !there;
    }
}
BENCHMARK(DropAnItemInAnotherCategory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
