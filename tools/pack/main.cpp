// songs-pack: the content pipeline. `build` turns a catalogue description and its media into the
// master databases of every phase, the shipped text table and the built-in resources folder;
// `inspect` shows a master database (or a text table) exactly as the application loads it.

#include "BundlePublisher.h"
#include "Catalogue.h"
#include "PackWriter.h"
#include "ProgressBar.h"
#include "engine/core/Log.h"
#include "masterdata/LocalizedTextManager.h"
#include "masterdata/MasterData.h"
#include "masterdata/MasterTableAppIdentification.h"
#include "masterdata/MasterTableSongs.h"
#include "masterdata/MasterTableUiText.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Turns a Status into the exit code of the process: 0 on success, 1 after printing the error to
// stderr.
int Report(const Status& status) {
    if (status) return 0;
    std::fprintf(stderr, "songs-pack: %s\n", status.Error().c_str());
    return 1;
}

// Runs the steps in order and returns the first failure. Outputs finished before that point stay
// on disk, since nothing is rolled back. An empty publish path means the option was not given and
// skips the published copies and their hash list.
Status Build(const fs::path& cataloguePath, const fs::path& resources, const fs::path& publish) {
    auto catalogue = Catalogue::Read(cataloguePath);
    if (!catalogue) return catalogue.TakeFailure();
    const Catalogue& c = catalogue.Value();

    {
        // The bar lives in its own block so that its destructor ends the line before later output.
        // On an early return it is also destroyed before Report prints, so the error starts on a
        // fresh line.
        ProgressBar progress("databases", c.phases.size());
        for (const auto& phase : c.phases) {
            // Each phase gets the same catalogue content; only the file name depends on the phase.
            fs::path target = resources / "MasterData" / MasterData::DatabaseFileName(phase);
            if (Status s = PackWriter::WriteMasterDatabase(target, c); !s) return s;
            if (!publish.empty()) {
                if (Status s = PackWriter::WriteMasterDatabase(publish / MasterData::DatabaseFileName(phase), c); !s) return s;
            }
            progress.Step(phase);
        }
    }
    // Must follow the loop above: the list describes the databases in the publish folder, so they
    // have to be in place first.
    if (!publish.empty()) {
        if (Status s = PackWriter::WriteHashList(publish, c.phases); !s) return s;
    }
    if (Status s = PackWriter::WriteTextTable(resources / "Table" / "UI_LOCAL_MSG.txt", c); !s) return s;
    if (Status s = PackWriter::WriteThumbnailAtlas(resources / "thumbnailatlas", c); !s) return s;
    if (Status s = PackWriter::CopyEmbeddedVideos(resources, c); !s) return s;
    std::printf("songs-pack: %zu songs, %zu applications, %zu texts -> %s\n", c.songs.size(), c.apps.size(), c.texts.size(),
                resources.string().c_str());
    return Status::Ok();
}

// Serves both the loaded ui_text table and a parsed text table, so the two inspect modes print
// rows of the same shape. A null table gives an empty array.
ordered_json TextsJson(const MasterDictionary<std::string, MasterInfoUiText>* table) {
    ordered_json list = ordered_json::array();
    if (!table) return list;
    for (const auto& [key, text] : *table)
        list.push_back({{"UiTextMid", text.UiTextMid}, {"KoKr", text.KoKr}, {"EnUs", text.EnUs}, {"FrFr", text.FrFr},
                        {"EsEs", text.EsEs}, {"ZhCn", text.ZhCn}});
    return list;
}

// Takes no argument because it reads the tables that MasterData::LoadFile fills, so the load has
// to come first. A table that is absent still appears in the result, as an empty array.
ordered_json TablesJson() {
    ordered_json out;
    ordered_json apps = ordered_json::array();
    if (const auto* dic = MasterTableAppIdentification::GetDic())
        for (const auto& [key, app] : *dic)
            apps.push_back({{"AppIdentificationMid", app.AppIdentificationMid}, {"IdentificationGoogle", app.IdentificationGoogle},
                            {"IdentificationApple", app.IdentificationApple}, {"GooglePlayUri", app.GooglePlayUri},
                            {"AppStoreUri", app.AppStoreUri}, {"UseApp", app.UseApp}, {"BetaVersions", app.BetaVersions},
                            {"ProdVersions", app.ProdVersions}, {"BetaVersionsGoogle", app.BetaVersionsGoogle},
                            {"ProdVersionsGoogle", app.ProdVersionsGoogle}, {"BetaVersionsApple", app.BetaVersionsApple},
                            {"ProdVersionsApple", app.ProdVersionsApple}});
    // A song without a file name is written as JSON null, which keeps it distinct from one whose
    // name is an empty string.
    ordered_json songs = ordered_json::array();
    if (const auto* dic = MasterTableSongs::GetDic())
        for (const auto& [key, song] : *dic)
            songs.push_back({{"SongsMid", song.SongsMid},
                             {"FileName", song.FileName ? ordered_json(*song.FileName) : ordered_json(nullptr)},
                             {"Name", song.Name}, {"Category", song.Category}, {"ReleaseDate", song.ReleaseDate},
                             {"Length", song.Length}, {"ViewCount", song.ViewCount}, {"Customize", song.Customize}});
    // ordered_json keeps insertion order, so these assignments fix the order of the sections in
    // the printed output.
    out["app_identification"] = std::move(apps);
    out["songs"] = std::move(songs);
    out["ui_text"] = TextsJson(MasterTableUiText::GetDic());
    return out;
}

// Texts come from hand-edited tables and databases; bytes that are not UTF-8 are shown as
// replacement marks, as the automation dump shows them, instead of ending the tool.
std::string Shown(const ordered_json& tables) { return tables.dump(2, ' ', false, ordered_json::error_handler_t::replace); }

// The flag separates an empty table from an absent one: (true, 0) gives "0 rows", while (false, 0)
// gives "not reached". Callers pass the table pointer as the flag and 0 as the count when it is
// null.
std::string RowsOf(bool loaded, std::size_t count) {
    return loaded ? fmt::format("{} rows", count) : std::string("not reached");
}

// JSON goes to stdout only when the whole load succeeds; a failed load writes just the diagnosis
// to stderr and returns 1.
int InspectDatabase(const fs::path& file) {
    Status status = MasterData::LoadFile(file);
    if (status) {
        std::cout << Shown(TablesJson()) << "\n";
        return 0;
    }
    // The same stop the application meets, and what it would hold at that moment.
    const auto* apps = MasterTableAppIdentification::GetDic();
    const auto* songs = MasterTableSongs::GetDic();
    const auto* texts = MasterTableUiText::GetDic();
    std::fprintf(stderr, "songs-pack: the load fails: %s\n", status.Error().c_str());
    std::fprintf(stderr, "songs-pack: at that point app_identification: %s, songs: %s, ui_text: %s\n",
                 RowsOf(apps, apps ? apps->Count() : 0).c_str(), RowsOf(songs, songs ? songs->Count() : 0).c_str(),
                 RowsOf(texts, texts ? texts->Count() : 0).c_str());
    return 1;
}

int InspectTextTable(const fs::path& file) {
    // Binary mode hands the parser the bytes as stored, with line endings untranslated.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "songs-pack: cannot open %s\n", file.string().c_str());
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LocalizedTextManager::ParseReport report;
    auto table = LocalizedTextManager::ParseTable(text, &report);
    std::cout << Shown(TextsJson(&table)) << "\n";
    // The rows that were kept are already printed by now; skipped lines or keys still make the
    // exit code 1, so a script can notice them.
    if (report.shortLines || report.repeatedKeys) {
        std::fprintf(stderr, "songs-pack: %zu short lines and %zu repeated keys skipped\n", report.shortLines, report.repeatedKeys);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"songs-pack: builds and inspects the Songs content"};
    // Exactly one subcommand is required, which is why the last return in main can assume inspect.
    app.require_subcommand(1);

    fs::path catalogue, resources, publish;
    auto* build = app.add_subcommand("build", "Build master databases, the text table and the built-in resources");
    // ExistingFile rejects a missing catalogue during parsing. The file of inspect has no such
    // check, so opening it is left to the inspect functions.
    build->add_option("catalogue", catalogue, "Catalogue description (.json, or .csv of songs)")->required()->check(CLI::ExistingFile);
    build->add_option("--resources", resources, "Built-in resources folder to fill")->required();
    build->add_option("--publish", publish, "Folder for the published master databases and master_data_hash.txt");

    fs::path bundlesCatalogue, bundlesResources, bundlesPublish;
    // Defaults for when --platform is absent; values given on the command line replace the list,
    // so --platform Linux publishes for Linux alone.
    std::vector<std::string> platforms = {"Linux", "Android", "iOS"};
    auto* bundles = app.add_subcommand("bundles", "Publish the catalogue as bundles with a manifest per platform");
    bundles->add_option("catalogue", bundlesCatalogue, "Catalogue description")->required()->check(CLI::ExistingFile);
    bundles->add_option("--resources", bundlesResources, "Built-in resources folder that build filled")->required();
    bundles->add_option("--publish", bundlesPublish, "Folder for one sub-folder of bundles per platform")->required();
    bundles->add_option("--platform", platforms, "Platform folders (also the manifest names)");

    fs::path file;
    bool textTable = false;
    auto* inspect = app.add_subcommand("inspect", "Print a master database as the application loads it");
    inspect->add_option("file", file, "Master database file (or text table with --text)")->required();
    inspect->add_flag("--text", textTable, "The file is a shipped text table");

    // The macro returns from main on a parse error and also after --help, so nothing below runs in
    // those cases.
    CLI11_PARSE(app, argc, argv);
    Log::SetEnabled(true);
    // A subcommand converts to true when it was the one given on the command line.
    if (*build) return Report(Build(catalogue, resources, publish));
    // Works from the resources folder that an earlier build run filled, but reads the catalogue
    // again itself.
    if (*bundles) {
        auto read = Catalogue::Read(bundlesCatalogue);
        if (!read) return Report(read.TakeFailure());
        return Report(BundlePublisher::Publish(read.Value(), bundlesResources, bundlesPublish, platforms));
    }
    return textTable ? InspectTextTable(file) : InspectDatabase(file);
}
