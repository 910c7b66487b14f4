/*
 * Keeps the current song table behind one static pointer that every instance shares. Constructing
 * an object installs an empty dictionary, Load fills that dictionary through MasterTableLoader,
 * and the static lookups read it. Load needs the dictionary the constructor installed, so no Clear
 * may come between the two.
 */
#include "masterdata/MasterTableSongs.h"

#include "masterdata/MasterTableLoader.h"

std::shared_ptr<MasterTableSongs::Dictionary> MasterTableSongs::mstTableSongs;
std::vector<std::shared_ptr<const MasterTableSongs::Dictionary>> MasterTableSongs::earlierTables;

MasterTableSongs::MasterTableSongs() {
    KeepEarlierTable();
    mstTableSongs = std::make_shared<Dictionary>();
}

void MasterTableSongs::KeepEarlierTable() {
    // With no current table nothing is added, so a repeated Clear does not grow the list.
    if (mstTableSongs) earlierTables.push_back(std::move(mstTableSongs));
    mstTableSongs.reset();
}

Status MasterTableSongs::Load(const Database& connection) {
    // The pool belongs to the dictionary being filled, so the record views stay valid when the
    // whole dictionary moves to the earlier tables.
    TextPool& texts = mstTableSongs->Texts();
    // Names and file names are one per song; the other texts repeat across songs and are kept once.
    auto store = [&texts](std::optional<std::string_view> text) { return texts.Store(text.value_or("")); };
    auto intern = [&texts](std::optional<std::string_view> text) { return texts.Intern(text.value_or("")); };
    return MasterTableLoader::Load<master_info_songs_tmp>(
        connection, *mstTableSongs,
        [&](master_info_songs_tmp&& row) {
            MasterInfoSongs record;
            record.SongsMid = row.songs_mid;
            // A null file name stays null, while the other texts turn null into an empty text.
            record.FileName = row.file_name ? std::optional(texts.Store(*row.file_name)) : std::nullopt;
            record.Name = store(row.name);
            record.Category = intern(row.category);
            record.ReleaseDate = intern(row.release_date);
            record.Length = intern(row.length);
            record.ViewCount = row.view_count;
            record.Customize = intern(row.customize);
            return record;
        },
        [](const MasterInfoSongs& record) { return record.SongsMid; });
}

const MasterInfoSongs* MasterTableSongs::GetInfo(std::int32_t songsMid) {
    return mstTableSongs ? mstTableSongs->Find(songsMid) : nullptr;
}

const MasterTableSongs::Dictionary* MasterTableSongs::GetDic() { return mstTableSongs.get(); }

void MasterTableSongs::Clear() { KeepEarlierTable(); }
