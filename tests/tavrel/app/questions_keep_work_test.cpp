// A question whose Yes gives up the user's work keeps the work when the user presses Return
// (its default button) or closes it (Escape, the close box), in every window that asks one.
#include "tests/tavrel/app/questions_of_lost_work.h"

#include <gtest/gtest.h>

TEST(QuestionsOfLostWork, ReturnEscapeAndTheCloseBoxKeepTheWork) {
    for (const lost_work::Question& q : lost_work::Questions()) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(q.name) + (closed ? ", closed" : ", Return"));
            lost_work::Scene scene = q.make();
            scene.ui->messageAnswers.assign(scene.before.begin(), scene.before.end());
            scene.ui->closeUnanswered = closed;
            scene.ask();
            EXPECT_TRUE(scene.ui->messageAnswers.empty()) << "a question asked first was not asked";
            EXPECT_TRUE(scene.ui->ShowedMessageContaining(scene.question)) << "not asked: " << scene.question;
            scene.expectKept();
        }
    }
}
