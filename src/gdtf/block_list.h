// A list that grows a block at a time: items never move once added, and growing never
// copies what is there or holds the list twice, as a vector's doubling does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace kalverin::gdtf {

template <class T>
class BlockList {
  // Blocks are taken as raw memory, written only by the items added.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::uint32_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::uint32_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& item) {
    if (size_ % kBlock == 0) blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlock));
    ::new (&blocks_[size_ / kBlock][size_ % kBlock]) T(item);
    ++size_;
  }
  // Drops the items from `size` on.
  void resize(std::uint32_t size) {
    size_ = size;
    blocks_.resize((size_ + kBlock - 1) / kBlock);
  }

 private:
  static constexpr std::uint32_t kBlock = 4096;
  // Room for one item, left unwritten until it is added.
  struct alignas(T) Slot {
    std::byte bytes[sizeof(T)];
    operator T&() { return *std::launder(reinterpret_cast<T*>(bytes)); }
    operator const T&() const { return *std::launder(reinterpret_cast<const T*>(bytes)); }
  };

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::uint32_t size_ = 0;
};

}  // namespace kalverin::gdtf
