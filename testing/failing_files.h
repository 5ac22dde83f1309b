// A forwarding wrapper around any Files that fails one chosen call, as a
// full or failing disk would: the n-th call of one operation on one name
// returns the error without reaching the files below, every other call
// goes through. Works over the fakes and over the real files alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace mossgate::testing {

class FailingFiles : public Files {
 public:
  // op is "read", "peek" (either kind of look), "replace", "write",
  // "append", "remove", "rename" or "mkdir"; nth counts from 1.
  FailingFiles(Files& inner, std::string op, std::string name, int error, int nth = 1)
      : inner_(inner), op_(std::move(op)), name_(std::move(name)), error_(error), nth_(nth) {}

  int Read(const std::string& name, std::string& out) override {
    return Fails("read", name) ? error_ : inner_.Read(name, out);
  }
  int Peek(const std::string& name, FileStamp& stamp, size_t offset, size_t size, std::string& out) override {
    return Fails("peek", name) ? error_ : inner_.Peek(name, stamp, offset, size, out);
  }
  int PeekOpened(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                 std::string& out) override {
    return Fails("peek", name) ? error_ : inner_.PeekOpened(name, stamp, offset, size, out);
  }
  int Replace(const std::string& name, std::string_view data) override {
    return Fails("replace", name) ? error_ : inner_.Replace(name, data);
  }
  int Write(const std::string& name, std::string_view data) override {
    return Fails("write", name) ? error_ : inner_.Write(name, data);
  }
  int Append(const std::string& name, std::string_view data) override {
    return Fails("append", name) ? error_ : inner_.Append(name, data);
  }
  int Remove(const std::string& name) override {
    return Fails("remove", name) ? error_ : inner_.Remove(name);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Fails("rename", from) ? error_ : inner_.Rename(from, to);
  }
  bool Exists(const std::string& name) override { return inner_.Exists(name); }
  bool IsLink(const std::string& name) override { return inner_.IsLink(name); }
  std::vector<std::string> List(const std::string& dir) override { return inner_.List(dir); }
  int MakeDirectory(const std::string& path) override {
    return Fails("mkdir", path) ? error_ : inner_.MakeDirectory(path);
  }

  // Whether the chosen call came (and failed).
  bool failed() const { return seen_ >= nth_; }

 private:
  bool Fails(const char* op, const std::string& name) {
    if (op != op_ || name != name_) return false;
    return ++seen_ == nth_;
  }

  Files& inner_;
  std::string op_, name_;
  int error_;
  int nth_;
  int seen_ = 0;
};

}  // namespace mossgate::testing
