#pragma once

// Every web address the plug-in opens or asks, in one place. Pages open only through
// LinkOpener; the notice endpoint is read through the network layer.
namespace quillmarsh::web
{
inline constexpr const char* makerSite = "https://tarnwicklab.com";
inline constexpr const char* homePage = "https://tarnwicklab.com/";
inline constexpr const char* agreementPage = "https://tarnwicklab.com/eula/";
inline constexpr const char* manualPage = "https://tarnwicklab.com/quillmarsh-manual/";
inline constexpr const char* forumPage = "https://tarnwicklab.com/forums/forum/quillmarsh/";
inline constexpr const char* forumNoticePage = "https://tarnwicklab.com/forums/forum/quillmarsh/quillmarsh-notice/";
inline constexpr const char* forumNoticeFeed = "https://tarnwicklab.com/forums/forum/quillmarsh/quillmarsh-notice/feed/";
inline constexpr const char* videoPlaylist = "https://www.youtube.com/@tarnwicklab/videos";
inline constexpr const char* messageServer = "https://tarnwicklab.com/wp-json/tarnwick/v1/messages";
} // namespace quillmarsh::web
