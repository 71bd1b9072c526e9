#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace korvex {

// A list of ids that the step fills and empties over and over: appending is a store and a
// branch that is almost never taken, so that it stays inline in the step's loops.
class IdStack {
 public:
  IdStack() = default;
  IdStack(IdStack&& other) noexcept { swap(other); }
  IdStack& operator=(IdStack&& other) noexcept {
    IdStack taken(std::move(other));
    swap(taken);
    return *this;
  }

  void push_back(std::uint32_t id) {
    if (size_ == cap_) [[unlikely]]
      grow();
    data_[size_++] = id;
  }
  void clear() { size_ = 0; }
  // Removes the first n, keeping the order of the rest.
  void dropFront(std::size_t n) {
    if (n < size_) std::memmove(data_.get(), data_.get() + n, (size_ - n) * sizeof(std::uint32_t));
    size_ = n < size_ ? size_ - n : 0;
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  std::uint32_t& operator[](std::size_t k) { return data_[k]; }
  std::uint32_t* begin() { return data_.get(); }
  std::uint32_t* end() { return data_.get() + size_; }
  const std::uint32_t* begin() const { return data_.get(); }
  const std::uint32_t* end() const { return data_.get() + size_; }
  void swap(IdStack& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(cap_, other.cap_);
  }

 private:
  [[gnu::noinline]] void grow() {
    const std::size_t cap = cap_ ? 2 * cap_ : 16;
    auto data = std::make_unique<std::uint32_t[]>(cap);
    if (size_) std::memcpy(data.get(), data_.get(), size_ * sizeof(std::uint32_t));
    data_ = std::move(data);
    cap_ = cap;
  }

  std::unique_ptr<std::uint32_t[]> data_;
  std::size_t size_ = 0, cap_ = 0;
};

}  // namespace korvex
