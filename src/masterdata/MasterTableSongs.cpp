#include "masterdata/MasterTableSongs.h"

#include "masterdata/MasterTableLoader.h"

std::optional<MasterTableSongs::Dictionary> MasterTableSongs::mstTableSongs;

MasterTableSongs::MasterTableSongs() { mstTableSongs.emplace(); }

Status MasterTableSongs::Load(const Database& connection) {
    return MasterTableLoader::Load<master_info_songs_tmp>(
        connection, *mstTableSongs,
        [](master_info_songs_tmp&& row) {
            MasterInfoSongs record;
            record.SongsMid = row.songs_mid;
            record.FileName = std::move(row.file_name);
            record.Name = std::move(row.name).value_or("");
            record.Category = std::move(row.category).value_or("");
            record.ReleaseDate = std::move(row.release_date).value_or("");
            record.Length = std::move(row.length).value_or("");
            record.ViewCount = row.view_count;
            record.Customize = std::move(row.customize).value_or("");
            return record;
        },
        [](const MasterInfoSongs& record) { return record.SongsMid; });
}

const MasterInfoSongs* MasterTableSongs::GetInfo(std::int32_t songsMid) {
    return mstTableSongs ? mstTableSongs->Find(songsMid) : nullptr;
}

const MasterTableSongs::Dictionary* MasterTableSongs::GetDic() { return mstTableSongs ? &*mstTableSongs : nullptr; }

void MasterTableSongs::Clear() { mstTableSongs.reset(); }
