#include "core/helpers/quorra/QorLiveData.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using gantrel::core::helpers::QorLiveData;

TEST(QorLiveDataThreadTest, FieldsSetFromSeveralThreadsWhileTheTextIsRead)
{
    QorLiveData data;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&data, t] {
            for (int i = 0; i < 500; ++i) {
                data.setMotorStatus(QString::number(t));
                data.setBikeSpeed(QString::number(i));
            }
        });
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(data.toString().startsWith(QStringLiteral("QorLiveData{")));
    for (std::thread &w : writers)
        w.join();
    EXPECT_EQ(data.getBikeSpeed(), QStringLiteral("499"));
    EXPECT_TRUE(data.getMotorStatus().has_value());
}
