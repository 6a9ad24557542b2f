NumberOfEntries=1
File1=before-any-section.mp3
[Playlist
NumberOfEntries=-1
File1=unclosed-header.mp3
