#include "mvr/symbol_definitions.h"

#include <optional>
#include <set>

#include "mvr/matrix_text.h"
#include "mvr/uuid_text.h"
#include "mvr/xml_values.h"

namespace kalverin::mvr {
namespace {

// A geometry part (a model file) or a symbol part (a nested definition), its matrix composed.
struct RawPart {
  bool symbol;
  std::string target;  // file name or symdef UUID
  Matrix4 matrix;
};

using RawParts = std::map<std::string, std::vector<RawPart>>;

struct Frame {
  std::string name;
  std::optional<std::string> fileName;
  std::optional<std::string> symdef;
  // The frame's own matrix placed by every frame around it, kept up to date so a
  // part is placed without reading the matrices of all the open frames again.
  Matrix4 placed = kIdentityMatrix;
};

class DefinitionCollector {
 public:
  DefinitionCollector(std::string_view xml, bool (*counts)(std::string_view element)) : reader_(xml), counts_(counts) {}

  // The number of counted elements outside the definitions.
  std::uint32_t run(RawParts& parts, std::map<std::string, std::string>& names) {
    parts_ = &parts;
    names_ = &names;
    while (true) {
      const xml::Event& event = reader_.next();
      if (event.kind == xml::EventKind::Eof || event.kind == xml::EventKind::Error) return counted_;
      const bool outside = !current_ && wrappers_ == 0;
      if (outside && (event.kind == xml::EventKind::Start || event.kind == xml::EventKind::Empty) && counts_(event.name))
        ++counted_;
      const bool matrixText = matrixFlag_ && event.kind == xml::EventKind::Text;
      matrixFlag_ = false;
      if (matrixText) {
        if (!frames_.empty()) frames_.back().placed = placed(decodedText(event.text, event.offset));
      } else if (event.kind == xml::EventKind::Start) {
        onStart(event.name);
      } else if (event.kind == xml::EventKind::End) {
        onEnd(event.name);
      } else if (event.kind == xml::EventKind::Empty && current_) {
        addPart(frameOf(event.name));
      }
    }
  }

 private:
  // The placement of the frames outside the one at `depth`.
  const Matrix4& outermost(std::size_t depth) const { return depth == 0 ? kIdentityMatrix : frames_[depth - 1].placed; }
  // The top frame placed with `ownMatrix` as its own matrix.
  Matrix4 placed(std::string_view ownMatrix) const {
    return multiply(outermost(frames_.size() - 1), multiply_mvr_matrices({ownMatrix}));
  }

  // A frame about to open inside the top one, with no matrix of its own yet.
  Frame frameOf(std::string_view name) const {
    Frame frame{std::string(name)};
    frame.placed = outermost(frames_.size());
    if (name == "Geometry3D") frame.fileName = read_attr(reader_, "fileName");
    if (name == "Symbol")
      if (const auto symdef = read_attr(reader_, "symdef")) frame.symdef = showUuid(*symdef);
    return frame;
  }

  void onStart(std::string_view name) {
    if (!current_) {
      if (name == "Symdefs") ++wrappers_;
      if (name != "Symdef") return;
      const auto uuid = showUuid(read_attr(reader_, "uuid").value_or(""));
      if (uuid.empty() || !seen_.insert(uuid).second) {
        reader_.skipElement();
        return;
      }
      current_ = uuid;
      const auto symdefName = read_attr(reader_, "name").value_or("");
      if (!symdefName.empty()) (*names_)[uuid] = symdefName;
      frames_.clear();
      return;
    }
    if (name == "Symdef") ++depth_;
    else if (name == "Matrix") matrixFlag_ = true;
    else frames_.push_back(frameOf(name));
  }

  void onEnd(std::string_view name) {
    if (!current_) {
      if (name == "Symdefs" && wrappers_ > 0) --wrappers_;
      return;
    }
    if (name == "Symdef") {
      if (depth_ > 0) {
        --depth_;
      } else {
        current_.reset();
        frames_.clear();
      }
      return;
    }
    if (name == "Matrix" || frames_.empty()) return;
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    addPart(frame);
  }

  // The part of a closed frame, placed by every frame that was open around it.
  void addPart(const Frame& frame) {
    const bool symbol = frame.name == "Symbol" && frame.symdef && !frame.symdef->empty();
    const bool geometry = frame.name == "Geometry3D" && frame.fileName;
    if (!symbol && !geometry) return;
    (*parts_)[*current_].push_back({symbol, symbol ? *frame.symdef : *frame.fileName, frame.placed});
  }

  xml::PullReader reader_;
  RawParts* parts_ = nullptr;
  std::map<std::string, std::string>* names_ = nullptr;
  std::set<std::string> seen_;
  std::optional<std::string> current_;
  bool (*counts_)(std::string_view element);
  std::uint32_t counted_ = 0;
  int wrappers_ = 0;  // open Symdefs outside a definition
  int depth_ = 0;
  std::vector<Frame> frames_;
  bool matrixFlag_ = false;
};

// The instances all flattened lists may still take; refuses once it is spent.
class Budget {
 public:
  explicit Budget(std::size_t instances) : left_(instances) {}
  bool take() {
    if (left_ == 0) refused_ = true;
    if (refused_) return false;
    --left_;
    return true;
  }
  bool refused() const { return refused_; }

 private:
  std::size_t left_;
  bool refused_ = false;
};

// Appends the instances of a nested list, each placed by the symbol part's matrix.
void appendPlaced(std::vector<ResolvedInstance>& list, const std::vector<ResolvedInstance>& nested,
                  const RawPart& part, Budget& budget) {
  for (const auto& instance : nested) {
    if (list.size() >= kResolvedListLimit || !budget.take()) return;
    list.push_back({instance.fileName, multiply(part.matrix, instance.matrix)});
  }
}

// Depth-first over the definitions with an explicit stack; a definition is
// cached once all its parts are in.
void resolve(const std::string& root, const RawParts& raw, std::map<std::string, std::vector<ResolvedInstance>>& cache,
             Budget& budget) {
  static const std::vector<RawPart> none;
  struct Open {
    std::string uuid;
    const std::vector<RawPart>* parts;
    std::size_t next = 0;
    std::vector<ResolvedInstance> list;
  };
  auto partsOf = [&](const std::string& uuid) {
    const auto it = raw.find(uuid);
    return it == raw.end() ? &none : &it->second;
  };
  std::set<std::string> resolving{root};
  std::vector<Open> stack{{root, partsOf(root)}};
  while (!stack.empty()) {
    Open& top = stack.back();
    if (top.next == top.parts->size() || top.list.size() >= kResolvedListLimit) {
      auto& finished = cache[top.uuid] = std::move(top.list);
      resolving.erase(top.uuid);
      stack.pop_back();
      if (!stack.empty())
        appendPlaced(stack.back().list, finished, (*stack.back().parts)[stack.back().next - 1], budget);
      continue;
    }
    const RawPart& part = (*top.parts)[top.next++];
    if (!part.symbol) {
      if (budget.take()) top.list.push_back({part.target, part.matrix});
    } else if (const auto cached = cache.find(part.target); cached != cache.end()) {
      appendPlaced(top.list, cached->second, part, budget);
    } else if (resolving.insert(part.target).second) {
      stack.push_back({part.target, partsOf(part.target)});
    }
  }
}

}  // namespace

SymbolDefinitions collectSymbolDefinitions(std::string_view xml, std::size_t budget,
                                           bool (*counts)(std::string_view element)) {
  RawParts raw;
  SymbolDefinitions definitions;
  definitions.counted = DefinitionCollector(xml, counts).run(raw, definitions.names);
  Budget left(budget);
  for (const auto& [uuid, parts] : raw) {
    if (definitions.resolved.count(uuid) == 0) resolve(uuid, raw, definitions.resolved, left);
    if (left.refused()) {
      definitions.overBudget = true;
      break;
    }
  }
  return definitions;
}

}  // namespace kalverin::mvr
