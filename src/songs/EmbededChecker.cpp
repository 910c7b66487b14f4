/*
 * Writes the embedded-build flag into the component's JSON description.
 */
#include "songs/EmbededChecker.h"

#include <nlohmann/json.hpp>

void EmbededChecker::Describe(nlohmann::ordered_json& out) const { out["isEmbeded"] = isEmbeded; }
