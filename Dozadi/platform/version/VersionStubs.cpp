// Placeholder bodies while the reader is written.
#include "platform/version/VersionInfo.h"

namespace dz::ver {
// nullopt is the declared answer for a file without a block, so callers need no special case for
// it.
std::optional<std::vector<std::uint8_t>> readVersionBlock(const std::filesystem::path&) { return std::nullopt; }
std::optional<std::vector<std::uint8_t>> findVersionBlock(std::span<const std::uint8_t>) { return std::nullopt; }
std::optional<VersionInfo> readVersionInfo(const std::filesystem::path&) { return std::nullopt; }
std::optional<VersionInfo> parseVersionInfo(std::span<const std::uint8_t>) { return std::nullopt; }
std::optional<Node> rootNode(std::span<const std::uint8_t>) { return std::nullopt; }
std::vector<Node> childNodes(std::span<const std::uint8_t>, const Node&) { return {}; }
std::optional<Node> findChild(std::span<const std::uint8_t>, const Node&, std::string_view) { return std::nullopt; }
std::string nodeText(std::span<const std::uint8_t>, const Node&) { return {}; }
// An empty span has no first byte: a caller must look at its size before indexing, as the layout
// test does.
std::span<const std::uint8_t> nodeValue(std::span<const std::uint8_t>, const Node&) { return {}; }
std::optional<Node> queryNode(std::span<const std::uint8_t>, std::string_view) { return std::nullopt; }
std::optional<std::string> queryString(std::span<const std::uint8_t>, std::string_view) { return std::nullopt; }
std::vector<std::uint8_t> buildVersionBlock(const VersionFields&) { return {}; }
// On nullopt the stamp tool's main leaves through usage() with 2, before it reaches
// buildVersionBlock().
std::optional<std::array<std::uint16_t, 4>> parseVersionNumbers(std::string_view) { return std::nullopt; }
} // namespace dz::ver
