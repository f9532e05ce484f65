// The AuxiliaryObject the AIFF/AIFC provider makes: no state, fixed answers.
#pragma once

#include <cstdint>

#include "sfplug/auxiliary_object.h"
#include "sfplug/records.h"

class EmptyAuxiliaryObject final : public AuxiliaryObject {
 public:
  EmptyAuxiliaryObject() = default;
  EmptyAuxiliaryObject(const EmptyAuxiliaryObject&) = delete;
  EmptyAuxiliaryObject& operator=(const EmptyAuxiliaryObject&) = delete;

  ResultCode Operation0(std::uint32_t value) override;
  ResultCode Release() override;
  ResultCode Operation2(std::uint32_t value) override;
  ResultCode Operation3(std::uint32_t value) override;
};
