[Playlist]
File0=zero.mp3
File1=one.mp3
File1=duplicate-one.mp3
File01=leading-zero.mp3
File$2=hex.mp3
File 3=space.mp3
File9999999999=too-long.mp3
File5=beyond-count.mp3
Title7=title-without-file
NumberOfEntries=$4
NumberOfEntries=99
File2
=no key
[Playlist]
File3=second-section.mp3
[Other]
File4=other-section.mp3
