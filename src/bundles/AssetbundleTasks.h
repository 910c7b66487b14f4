#pragma once
// Steps the storage strategies share: the server address of a bundle, the download of a bundle
// file (resumed and retried), waiting for a transfer or an opening while copying its progress once
// per frame, and the size check by a HEAD request.

#include "bundles/IAssetbundleInfo.h"
#include "engine/assets/StoredBundleOpening.h"
#include "engine/core/Result.h"
#include "engine/http/HttpClient.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace AssetbundleTasks {

std::string Lower(std::string_view text);
// "{0}/{1}": the manager's bundle address and the lower-cased name (bundles are published so).
std::string ServerAddress(std::string_view bundleName);
// Refuses a bundle name that could name a file outside its folder, before any file or request.
Status CheckBundleName(std::string_view bundleName);
// Transfer options of bundle requests: no overall time limit (large videos take their time), but
// a transfer that receives nothing for the manager's stall time is aborted.
HttpOptions TransferOptions();
// The length of a stored regular file; nothing when there is none (or it cannot be read).
std::optional<std::int64_t> StoredFileSize(const std::filesystem::path& file);

// A transient download failure (see HttpRequest::FailedTransiently) is tried again this many
// times, the first after `firstRetryDelay` of frame time and each next one after twice as long.
inline constexpr int DownloadRetries = 3;
inline std::chrono::milliseconds firstRetryDelay{std::chrono::seconds(1)};

// Downloads `address` into `file`, verified against options.expectedXxh3, resuming what an
// interrupted attempt kept (also one of an earlier run), retrying transient
// failures. Sets `operation`'s progress and its size (the whole file's length, as announced by the
// last answer; also after a failure); a failure that remains ends `operation` with its error.
Task DownloadBundleFile(std::string address, std::filesystem::path file, HttpOptions options,
                        std::shared_ptr<AssetbundleOperation> operation);

// Waits until the request ends, copying its progress into `operation` once per frame.
Task WaitForRequest(std::shared_ptr<HttpRequest> request, std::shared_ptr<AssetbundleOperation> operation);
// Opens a bundle file a piece per frame with progress (checked against its version when the
// opening names one; the archive opened beside the check is in `operation` meanwhile); ends
// `operation` with the bundle, or with the reason it is not a readable bundle or not that version.
Task OpenBundleFile(std::shared_ptr<StoredBundleOpening> opening, std::shared_ptr<AssetbundleOperation> operation);
// HEAD of the bundle's address: the announced size ("Content-Length"; 0 when missing or not a
// number) or the request's error.
Task CheckSizeByHead(std::string bundleName, std::shared_ptr<AssetbundleOperation> into);

}  // namespace AssetbundleTasks
