/*
 * Exercises the store in three tests, each on a fresh store: the raw text slots, the documents
 * kept per alarm scheme, and the numbered file bodies. Return values and later reads show who owns
 * a document, what a loaded flag tells and how sequence numbers advance.
 */
#include "model/datastore/serverdocumentstore.h"

#include <gtest/gtest.h>

#include <string>

// ---- Server files and documents --------------------------------------------------------------

TEST(ServerDocumentStore, TextSlotsKeepACopyWithANul)
{
    CServerDocumentStore store;
    int32_t length = -5;
    EXPECT_EQ(store.GetEMapXml(&length), nullptr);
    EXPECT_EQ(length, 0);
    // The length counts, not the NUL: this keeps "first", and the next set replaces it with "abc".
    store.SetEMapXml(5, "first text");
    store.SetEMapXml(3, "abcdef");
    store.LockServerFiles();
    const char* text = store.GetEMapXml(&length);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(length, 3);
    store.UnlockServerFiles();
    EXPECT_EQ(store.IsEMapXmlLoaded(), 1);

    // A length of 0 keeps an empty text yet marks the slot loaded, so the flag tells an empty file
    // from one that was freed.
    store.SetServerFile6(0, "ignored");
    int32_t loaded = 0;
    EXPECT_EQ(store.GetServerFile6(&loaded), "");
    EXPECT_EQ(loaded, 1);
    store.SetServerFile7(2, "xyz");
    EXPECT_EQ(store.GetServerFile7(&loaded), "xy");
    EXPECT_STREQ(store.GetEMapXml(&length), "abc");  // untouched by the other slots

    store.FreeEMapXml();
    EXPECT_EQ(store.GetEMapXml(&length), nullptr);
    EXPECT_EQ(store.IsEMapXmlLoaded(), 0);
    store.FreeServerFiles67();
    EXPECT_EQ(store.GetServerFile7(&loaded), "");
    EXPECT_EQ(loaded, 0);

    store.SetServerFile5(4, "map5");
    store.LockServerFiles();
    EXPECT_STREQ(store.GetServerFile5(&length), "map5");
    store.FreeServerFile5();
    EXPECT_EQ(store.GetServerFile5(&length), nullptr);
    EXPECT_EQ(length, 0);
    store.UnlockServerFiles();
}

TEST(ServerDocumentStore, SchemeDocumentsInsertIfAbsentAndRemove)
{
    CServerDocumentStore store;
    auto* link = new XMLAlarmLinkParser();
    EXPECT_EQ(store.SetSchemeAlarmLink(1, link), 0);
    // On the stack on purpose: the refused insert leaves ownership here, so the store must not
    // delete it.
    XMLAlarmLinkParser second;
    EXPECT_EQ(store.SetSchemeAlarmLink(1, &second), -1);  // the caller keeps it
    EXPECT_EQ(store.GetSchemeAlarmLink(1), link);
    EXPECT_EQ(store.SetSchemeAlarmGlobal(1, new XMLAlarmGlobalParser()), 0);
    EXPECT_EQ(store.SetSchemeAlarmEnable(2, new XMLAlarmEnableParser()), 0);
    EXPECT_EQ(store.RemoveSchemeDocuments(99), 0);
    EXPECT_EQ(store.RemoveSchemeDocuments(1), 0);
    EXPECT_EQ(store.GetSchemeAlarmLink(1), nullptr);
    EXPECT_EQ(store.GetSchemeAlarmGlobal(1), nullptr);
    EXPECT_NE(store.GetSchemeAlarmEnable(2), nullptr);

    // Destroys scheme 2's arming document, as AssignSchemeDocuments requires; the store then owns
    // the documents that the local maps point to.
    store.ClearSchemeDocuments();
    CServerDocumentStore::SchemeGlobalMap global{{5, new XMLAlarmGlobalParser()}};
    CServerDocumentStore::SchemeEnableMap enable;
    CServerDocumentStore::SchemeLinkMap links{{6, new XMLAlarmLinkParser()}};
    EXPECT_EQ(store.AssignSchemeDocuments(global, enable, links), 0);
    EXPECT_EQ(store.GetSchemeAlarmGlobal(5), global[5]);
    EXPECT_EQ(store.GetSchemeAlarmEnable(2), nullptr);
    EXPECT_EQ(store.GetSchemeAlarmLink(6), links[6]);
}

TEST(ServerDocumentStore, FileBodiesAreNumberedFromOne)
{
    CServerDocumentStore store;
    // No bytes yields 0 and uses up no number, so the next body gets 1. A non-null pointer with
    // length 0 is still numbered, with null data.
    EXPECT_EQ(store.AddServerFileData(nullptr, 4), 0);
    EXPECT_EQ(store.AddServerFileData("body", 4), 1);
    EXPECT_EQ(store.AddServerFileData("", 0), 2);
    SERVER_FILE_BODY body;
    ASSERT_EQ(store.GetServerFileData(1, &body), 0);
    EXPECT_EQ(body.length, 4);
    EXPECT_STREQ(body.data.get(), "body");
    ASSERT_EQ(store.GetServerFileData(2, &body), 0);
    EXPECT_EQ(body.data, nullptr);
    EXPECT_EQ(store.RemoveServerFileData(2), 0);
    EXPECT_EQ(store.RemoveServerFileData(2), -1);
    EXPECT_EQ(store.GetServerFileData(9, &body), -1);
    ASSERT_EQ(store.GetServerFileData(1, &body), 0);
    store.ClearServerFileData();
    EXPECT_STREQ(body.data.get(), "body");  // shared with the reader
    // Clearing does not restart the numbering: 1 and 2 were given out, so this is 3.
    EXPECT_EQ(store.AddServerFileData("x", 1), 3);
}
