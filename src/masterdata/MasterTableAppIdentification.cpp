/*
 * Holds the single, process-wide dictionary of applications and fills it from the database.
 * Constructing an object installs an empty dictionary, Load adds the converted rows to it, and the
 * static functions read it without needing an object. Load dereferences the dictionary unchecked,
 * so no Clear may come between construction and Load.
 */
#include "masterdata/MasterTableAppIdentification.h"

#include "masterdata/MasterTableLoader.h"

std::optional<MasterTableAppIdentification::Dictionary> MasterTableAppIdentification::mstTableAppIdentification;

// Destroys the previous dictionary, so record pointers obtained from GetInfo before this no longer
// hold.
MasterTableAppIdentification::MasterTableAppIdentification() { mstTableAppIdentification.emplace(); }

Status MasterTableAppIdentification::Load(const Database& connection) {
    using MasterTableLoader::SplitList;
    // The first callback converts a row, the second names the key a record is filed under.
    return MasterTableLoader::Load<master_info_app_identification_tmp>(
        connection, *mstTableAppIdentification,
        [](master_info_app_identification_tmp&& row) {
            MasterInfoAppIdentification record;
            record.AppIdentificationMid = std::move(row.app_identification_mid);
            // The row is handed over as an rvalue, so its texts are moved out; NULL becomes "".
            record.IdentificationGoogle = std::move(row.identification_google).value_or("");
            record.IdentificationApple = std::move(row.identification_apple).value_or("");
            record.GooglePlayUri = std::move(row.google_play_uri).value_or("");
            record.AppStoreUri = std::move(row.app_store_uri).value_or("");
            record.UseApp = row.use_app;
            record.BetaVersions = SplitList(row.beta_versions);
            record.ProdVersions = SplitList(row.prod_versions);
            record.BetaVersionsGoogle = SplitList(row.beta_versions_google);
            record.ProdVersionsGoogle = SplitList(row.prod_versions_google);
            record.BetaVersionsApple = SplitList(row.beta_versions_apple);
            record.ProdVersionsApple = SplitList(row.prod_versions_apple);
            return record;
        },
        [](const MasterInfoAppIdentification& record) { return record.AppIdentificationMid; });
}

// Null both for an unknown key and when no dictionary exists.
const MasterInfoAppIdentification* MasterTableAppIdentification::GetInfo(const std::string& appIdentificationMid) {
    return mstTableAppIdentification ? mstTableAppIdentification->Find(appIdentificationMid) : nullptr;
}

const MasterTableAppIdentification::Dictionary* MasterTableAppIdentification::GetDic() {
    return mstTableAppIdentification ? &*mstTableAppIdentification : nullptr;
}

// Ends every record; GetInfo and GetDic then return null until another object is constructed.
void MasterTableAppIdentification::Clear() { mstTableAppIdentification.reset(); }
