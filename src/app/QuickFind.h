#pragma once

#include "store/GroupStore.h"
#include "store/TextCodec.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which line of the name list a text typed into the quick search box selects. The
// lines' texts are folded (FoldForSearch) and indexed once per fill; a keystroke is
// then two binary searches, however long the list.
class CQuickFind {
public:
    // The texts of a filled name list, in its order.
    void Build(const std::vector<CNameItem>& items, CodePage page);

    // The first row whose text begins with typed, without regard to case or accents;
    // -1 for none.
    int FirstBeginning(const QString& typed) const;
    // The first row with a word after its first one that begins with typed ("yama"
    // for "Taro Yamada"); -1 for none.
    int FirstWordBeginning(const QString& typed) const;
    // What typing selects: the first row that begins with typed, or when none does,
    // the first with a word that does; -1 for none.
    int Find(const QString& typed) const;

private:
    // A place in the folded texts where a row's text or one of its words begins.
    struct Ref {
        std::uint32_t at;
        std::uint32_t row;
    };
    // Places sorted by the folded text from there on, with the smallest row of each
    // block of them, so that the first row among all places that begin with a text
    // costs a binary search and a walk over block minima.
    struct Table {
        std::vector<Ref> refs;
        std::vector<std::uint32_t> blockFirstRow;
    };

    std::string_view From(const Ref& ref) const;
    void Index(Table& table) const;
    int FirstRow(const Table& table, std::string_view folded) const;

    std::string folded_;              // every row's folded text, one after the other
    std::vector<std::uint32_t> ends_; // where each row's text ends in folded_
    Table texts_;
    Table words_;
};
