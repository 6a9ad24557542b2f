[Playlist]
NumberOfEntries=2147483647
File1=Müsik.mp3
Title1=été
File2=MÃ¼sik.mp3
Title2=Ã©tÃ©
File3=file:///home/user/uri.mp3
