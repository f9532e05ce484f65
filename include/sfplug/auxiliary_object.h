// AuxiliaryObject: a small object the AIFF/AIFC provider hands out on request
// (StreamProvider slot 15). It holds nothing; its operations exist for hosts
// that expect them. Slot order is frozen.
#pragma once

#include <cstdint>

#include "sfplug/records.h"

class AuxiliaryObject {
 public:
  // Slot 0. Does nothing; ResultOk.
  virtual ResultCode Operation0(std::uint32_t value) = 0;
  // Slot 1. Destroys the object; ResultOk. The object must not be used after.
  virtual ResultCode Release() = 0;
  // Slot 2. Does nothing; ResultFailed.
  virtual ResultCode Operation2(std::uint32_t value) = 0;
  // Slot 3. Does nothing; ResultFailed.
  virtual ResultCode Operation3(std::uint32_t value) = 0;
  // Slot 4.
  virtual ~AuxiliaryObject() = default;
};
