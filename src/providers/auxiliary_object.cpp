#include "providers/auxiliary_object.h"

ResultCode EmptyAuxiliaryObject::Operation0(std::uint32_t) { return ResultOk; }

ResultCode EmptyAuxiliaryObject::Release() {
  delete this;
  return ResultOk;
}

ResultCode EmptyAuxiliaryObject::Operation2(std::uint32_t) { return ResultFailed; }

ResultCode EmptyAuxiliaryObject::Operation3(std::uint32_t) { return ResultFailed; }
