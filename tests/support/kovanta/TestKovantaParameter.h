#pragma once
// A made-up Kovanta parameter for tests of the transactions: a definition with any id, value
// length and access rights, readable and executable, whose value is its raw bytes.
#include "kovanta/KovantaError.h"
#include "kovanta/Param.h"
#include "kovanta/parameters/ExecutableParameter.h"
#include "kovanta/parameters/ReadableParameter.h"

#include <QByteArray>

#include <string>

namespace gantrel::test::kovanta {

class TestKovantaParam : public gantrel::kovanta::Param
{
public:
    struct Access
    {
        bool read = true;
        bool clearRead = true;
        bool execute = true;
        bool clearExecute = true;
    };

    TestKovantaParam(std::int32_t id, std::int32_t length, Access access, std::string name)
        : m_id(id), m_length(length), m_access(access), m_name(std::move(name))
    {
    }

    bool canClearExecute() const override { return m_access.execute && m_access.clearExecute; }
    bool canClearRead() const override { return m_access.read && m_access.clearRead; }
    bool canExecute() const override { return m_access.execute; }
    bool canRead() const override { return m_access.read; }
    bool canWrite() const override { return false; }
    std::string_view getDisplayName() const override { return m_name; }
    std::int32_t getId() const override { return m_id; }
    std::int32_t getLength() const override { return m_length; }
    std::string_view getValueMask() const override { return {}; }

private:
    const std::int32_t m_id;
    const std::int32_t m_length;
    const Access m_access;
    const std::string m_name;
};

class TestKovantaParameter : public gantrel::kovanta::parameters::ReadableParameter,
                             public gantrel::kovanta::parameters::ExecutableParameter
{
public:
    TestKovantaParameter(std::int32_t id, std::int32_t length, TestKovantaParam::Access access = {},
                         std::string name = "TestParam")
        : m_param(id, length, access, std::move(name))
    {
    }

    const gantrel::kovanta::Param &getParam() const override { return m_param; }
    gantrel::kovanta::parameters::Value decode(std::span<const std::uint8_t> bytes) const override
    {
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    // The argument's bytes (none for no value).
    QByteArray encode(const gantrel::kovanta::parameters::Value &argument) const override
    {
        if (const auto *b = std::get_if<QByteArray>(&argument))
            return *b;
        return {};
    }
    using gantrel::kovanta::parameters::Parameter::decode;

private:
    TestKovantaParam m_param;
};

} // namespace gantrel::test::kovanta
