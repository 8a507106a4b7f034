/*
 * Checks LoginErrorText through tables of inputs and expected texts: first the timeouts for steps
 * 1 to 11, then the result codes and server errors without a timeout. Two small translators stand
 * in for the real one, an identity function and one that adds brackets.
 */
#include "client/login/loginerror.h"

#include <gtest/gtest.h>

#include "logic/core/logicmessage.h"

namespace {

// Hands the text back unchanged, so the tables can hold the untranslated texts.
std::string Same(const std::string& text)
{
    return text;
}

TEST(LoginErrorText, TimeOutsByStep)
{
    const char* expected[] = {
        "Login timeout!", "Get group list timeout!",          "Get organition data timeout!",
        "unknown error",  "Get monitor scheme data timeout!", "Get matrix monitor scheme data timeout!",
        "unknown error",  "Get alarm scheme data timeout!",   "Get audio broadcast group data timeout!",
        "unknown error",  "Get user favorite xml failed!"};
    // Result and error would give "Invalid password!" if they were read, so each row also proves
    // that the timeout is decided first.
    for (int step = 1; step <= 11; ++step)
        EXPECT_EQ(LoginErrorText(step, true, LR_HTTP_STATUS, 424, Same), expected[step - 1]) << step;
}

TEST(LoginErrorText, ByResultAndServerError)
{
    // Results are written as plain numbers here. Only rows with result 6 have their error read;
    // results 1 and 9 reach the default branch and show no number.
    struct Case {
        int step, result, error;
        const char* text;
    } cases[] = {
        {1, 3, 0, "Can't connect the server,check the ip address and port!"},
        {1, 34, 0, "Failed to connect proxy!"},
        // A step whose connection went before its answer came.
        {2, 5, 0, "Connection to the server lost, please check the network!"},
        {6, 7, 0, "File to parse file, please contact the administrator!"},
        {4, 7, 0, "unknown error"},
        {1, 6, 423, "Not found username!"},
        {1, 6, 424, "Invalid password!"},
        {1, 6, 425, "Invalid user ID!"},
        {1, 6, 426, "User has been locked!"},
        {1, 6, 427, "User has login!"},
        {2, 6, 428, "session is not exist!"},
        {1, 6, 531, "Not found username!"},
        {2, 6, 531, "No group is allocated!"},
        {3, 6, 531, "unknown error"},
        {1, 6, 532, "Packet too long!"},
        {2, 6, 533, "No group is allocated!"},
        {1, 6, 500, "unknown error 500"},
        {1, 1, 0, "unknown error"},
        {5, 9, 0, "unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginErrorText(c.step, false, c.result, c.error, Same), c.text) << c.step << " " << c.result;
}

TEST(LoginErrorText, TranslatesTheTextButNotTheNumber)
{
    // The brackets mark what went through the translator: 999 must stay outside them.
    auto upper = [](const std::string& text) { return "[" + text + "]"; };
    EXPECT_EQ(LoginErrorText(1, false, 6, 999, upper), "[unknown error] 999");
    EXPECT_EQ(LoginErrorText(1, false, 6, 424, upper), "[Invalid password!]");
}

}  // namespace
