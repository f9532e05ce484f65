#include "providers/auxiliary_object.h"

ResultCode AuxiliaryObject::Operation0(std::uint32_t) { return ResultOk; }

ResultCode AuxiliaryObject::Release() {
  delete this;
  return ResultOk;
}

ResultCode AuxiliaryObject::Operation2(std::uint32_t) { return ResultFailed; }

ResultCode AuxiliaryObject::Operation3(std::uint32_t) { return ResultFailed; }
